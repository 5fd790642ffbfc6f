// Scripted seams and recorders for the option model tests.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/options/ini_frame.h"
#include "shell/options/options.h"

// Answers yes/no questions from a script and records every question and
// error box.
struct ScriptedPrompts : Prompts {
    std::deque<PromptAnswer> answers;
    std::vector<std::pair<std::string, std::string>> questions;   // title, message
    std::vector<std::pair<std::string, std::string>> errors;      // text, caption
    std::function<void()> while_open;   // runs while a question is open

    PromptAnswer AskYesNo(const std::string &title, const std::string &message) override
    {
        questions.emplace_back(title, message);
        if (while_open)
            while_open();
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << title;
            return PromptAnswer::Cancel;
        }
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string &text, const std::string &caption) override
    {
        errors.emplace_back(text, caption);
    }
};

// Plays option dialogs from a script: each step sees the request and
// answers Cancel or OK with some controls changed.
struct ScriptedDialogs : DialogRunner {
    using Step = std::function<DialogResult(const DialogRequest &)>;
    std::deque<Step> steps;
    std::vector<DialogRequest> requests;

    DialogResult Run(const DialogRequest &request, void *) override
    {
        requests.push_back(request);
        if (steps.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << request.dialog_class << " " << request.template_name;
            return DialogResult();
        }
        Step step = steps.front();
        steps.pop_front();
        return step(request);
    }
};

// OK with the given controls set to the given values.
inline ScriptedDialogs::Step DialogOk(std::vector<std::pair<int, std::string>> values = {})
{
    return [values](const DialogRequest &request) {
        DialogResult r;
        r.ok = true;
        r.controls = request.controls;
        for (const auto &[id, value] : values) {
            bool found = false;
            for (auto &c : r.controls)
                if (c.id == id) {
                    c.value = value;
                    found = true;
                }
            if (!found)
                ADD_FAILURE() << "no control " << id << " in " << request.template_name;
        }
        return r;
    };
}

// Cancel, whatever was typed.
inline ScriptedDialogs::Step DialogCancel()
{
    return [](const DialogRequest &) { return DialogResult(); };
}

// Installs scripted seams for the life of the object.
struct Seams {
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    Prompts *old_prompts;
    DialogRunner *old_dialogs;
    Seams() : old_prompts(SetOptionPrompts(&prompts)), old_dialogs(SetOptionDialogRunner(&dialogs)) {}
    ~Seams()
    {
        SetOptionPrompts(old_prompts);
        SetOptionDialogRunner(old_dialogs);
    }
};

// A record initialised for a program, with its own INI path.
struct Options {
    std::string ini_path;
    OptionsRecord record;
    explicit Options(const std::string &program, const std::string &ini = "test.INI")
        : ini_path(ini)
    {
        InitOptionsRecord(record, program, ini_path);
    }
    Options(const Options &) = delete;
    Options &operator=(const Options &) = delete;
    std::vector<std::string> Words() { return OptionWords(record); }
    const OptionEntry *Row(const std::string &syntax) { return FindOption(record, syntax); }
    void Edit(const std::string &syntax)
    {
        const OptionEntry *e = Row(syntax);
        ASSERT_NE(e, nullptr) << syntax;
        e->handler(record, e, nullptr, OPTION_EDIT, nullptr);
    }
    void Read() { RunOptionPass(record, OPTION_READ_INI, nullptr, nullptr); }
};

// Records what the INI frame does to the main window.
struct RecordedOutputs : OutputSwitches {
    int progress = 1;
    int messages = 1;
    std::vector<std::string> log;
    std::vector<std::string> pane;   // lines of the message pane

    int ProgressOutputOn() override { return progress; }
    void SetProgressOutputOn(int on) override { progress = on; }
    void ShowProgressOutput(int on) override { log.push_back("progress " + std::to_string(on)); }
    int MessageOutputOn() override { return messages; }
    void EnableMessageOutput(int on) override
    {
        messages = on;
        log.push_back("messages " + std::to_string(on));
    }
    void AddMessage(const std::string &text) override
    {
        pane.push_back(text);
        log.push_back("add " + text);
    }
    void RemoveLastMessageLine() override
    {
        if (!pane.empty())
            pane.pop_back();
        log.push_back("remove");
    }
    void SetMenuCheck(int id, bool checked) override
    {
        log.push_back("check " + std::to_string(id) + " " + (checked ? "1" : "0"));
    }
    void DelayWithPump(unsigned ms) override { log.push_back("delay " + std::to_string(ms)); }
};
