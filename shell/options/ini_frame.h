// The INI file of a window program: the ten file lists, the section
// "OPTIONS" with every option of the program's kind, and the window's keys
// "outputflag", "messageflag" and "working_directory".
#pragma once
#include <array>
#include <string>

#include "shell/options/options.h"

constexpr int FILE_LIST_COUNT = 10;
using FileLists = std::array<OptionList, FILE_LIST_COUNT>;

// The INI sections of the file lists, in list order.
extern const char *const file_list_sections[FILE_LIST_COUNT];

// What the INI frame reaches of the main window: the two output switches,
// their menu check marks and the message pane's notice line.
class OutputSwitches {
public:
    virtual ~OutputSwitches() = default;
    virtual int ProgressOutputOn() = 0;                 // progress_output_on
    virtual void SetProgressOutputOn(int on) = 0;
    virtual void ShowProgressOutput(int on) = 0;        // the progress pane's ShowOutput
    virtual int MessageOutputOn() = 0;                  // the message pane's switch
    virtual void EnableMessageOutput(int on) = 0;       // the message pane's EnableOutput
    virtual void AddMessage(const std::string &text) = 0;
    virtual void RemoveLastMessageLine() = 0;
    virtual void SetMenuCheck(int command_id, bool checked) = 0;
    virtual void DelayWithPump(unsigned milliseconds) = 0;
};

constexpr int CMD_SHOW_PROGRESS = 10048;
constexpr int CMD_SHOW_MESSAGES = 10050;

void ReadFileList(OptionList &list, const char *section, OptionsRecord &options);
// False when the file did not reach the disk; files_changed is cleared only
// when it did.
bool WriteFileList(OptionList &list, const char *section, OptionsRecord &options);
void ReadFileLists(FileLists &lists, OptionsRecord &options);
bool WriteFileLists(FileLists &lists, OptionsRecord &options);

void ReadOptions(OptionsRecord &options, OutputSwitches &outputs, void *parent);
// False when the file did not reach the disk (error text in *error); then
// options_changed stays as it was.
bool WriteOptions(OptionsRecord &options, OutputSwitches &outputs, void *parent,
                  std::string *error = nullptr);

void ReadIniFile(FileLists &lists, OptionsRecord &options, OutputSwitches &outputs, void *parent);
// Writes the file lists and the options. When the file does not reach the
// disk, an error box names the file and the system's error text, and both
// change flags stay as they were. Returns whether the file was written.
bool WriteIniFile(FileLists &lists, OptionsRecord &options, OutputSwitches &outputs, void *parent);

// Makes the options' working_directory current. On failure an error box
// names the path and working_directory gets the previous value back; on
// success it becomes the current directory as the system reports it.
void SetWorkingDirectory(OptionsRecord &options, const std::string &previous);
