/*
 * Moves the file lists, the options and a few window settings between memory and the program's INI
 * file. Reading takes the lists first, then the options, and applies the output switches and the
 * working directory as it goes. Writing collects the changes in the profile's pending image and
 * flushes it; the change flags in the options record are cleared only after a successful flush.
 * WriteIniFile joins both writes and, if either fails, drops the image, restores the flags and
 * shows an error.
 */
#include "shell/options/ini_frame.h"

#include "platform/directory.h"
#include "platform/profile.h"

// The index ties a section to its list in FileLists, so a changed order would load the lists from
// the wrong sections.
const char *const file_list_sections[FILE_LIST_COUNT] = {
    "FILES",
    "FILELIST FILES",
    "OPTIONLIST FILES",
    "SEARCHLIST FILES",
    "FILESEARCHLIST FILES",
    "DEFINELIST FILES",
    "UNDEFINELIST FILES",
    "OFFSETNAMELIST FILES",
    "LIBRARYLIST FILES",
    "BUILTINLIST FILES",
};

namespace {

// Shows a notice in the message pane for 1.5 seconds, with the pane's
// output switched on meanwhile.
void show_notice(OutputSwitches &outputs, const char *text)
{
    int previous = outputs.MessageOutputOn();
    outputs.EnableMessageOutput(1);
    outputs.AddMessage(text);
    outputs.DelayWithPump(1500);
    outputs.RemoveLastMessageLine();
    outputs.EnableMessageOutput(previous);
}

} // namespace

void ReadFileList(OptionList &list, const char *section, OptionsRecord &options)
{
    ProfileList(list, section, options.IniPath(), false);
}

bool WriteFileList(OptionList &list, const char *section, OptionsRecord &options)
{
    ProfileList(list, section, options.IniPath(), true);
    if (!ProfileFlush(options.IniPath()))
        return false;
    options.files_changed = 0;
    return true;
}

void ReadFileLists(FileLists &lists, OptionsRecord &options)
{
    for (int i = 0; i < FILE_LIST_COUNT; ++i)
        ReadFileList(lists[static_cast<size_t>(i)], file_list_sections[i], options);
}

bool WriteFileLists(FileLists &lists, OptionsRecord &options)
{
    // All lists go into the image before a single flush; calling WriteFileList here would flush
    // once for each list.
    for (int i = 0; i < FILE_LIST_COUNT; ++i)
        ProfileList(lists[static_cast<size_t>(i)], file_list_sections[i], options.IniPath(), true);
    if (!ProfileFlush(options.IniPath()))
        return false;
    options.files_changed = 0;
    return true;
}

void ReadOptions(OptionsRecord &options, OutputSwitches &outputs, void *parent)
{
    const std::string &path = options.IniPath();
    RunOptionPass(options, OPTION_READ_INI, nullptr, parent);

    int progress = outputs.ProgressOutputOn();
    ProfileInt(progress, "outputflag", path, false);
    outputs.SetProgressOutputOn(progress);
    if (progress != 1)
        show_notice(outputs, "Progress Info disabled!\n");
    outputs.ShowProgressOutput(progress);
    outputs.SetMenuCheck(CMD_SHOW_PROGRESS, progress != 0);

    int messages = 0;
    ProfileInt(messages, "messageflag", path, false);
    if (messages != 1)
        show_notice(outputs, "Message Info disabled!\n");
    // Comes after the notice, because show_notice puts the earlier switch state back when it ends.
    outputs.EnableMessageOutput(messages);
    outputs.SetMenuCheck(CMD_SHOW_MESSAGES, messages != 0);

    // Saved before the read overwrites it, so that SetWorkingDirectory can return to it when the
    // new path fails.
    std::string previous = options.working_directory;
    ProfileString(options.working_directory, "working_directory", path, false);
    SetWorkingDirectory(options, previous);
}

bool WriteOptions(OptionsRecord &options, OutputSwitches &outputs, void *parent, std::string *error)
{
    const std::string &path = options.IniPath();
    // Clears the section first, so that keys which are no longer written do not linger from an
    // earlier save.
    ProfileDeleteSection(path, "OPTIONS");
    RunOptionPass(options, OPTION_WRITE_INI, nullptr, parent);
    int progress = outputs.ProgressOutputOn();
    int messages = outputs.MessageOutputOn();
    ProfileInt(progress, "outputflag", path, true);
    ProfileInt(messages, "messageflag", path, true);
    ProfileString(options.working_directory, "working_directory", path, true);
    if (!ProfileFlush(path, error))
        return false;
    options.options_changed = 0;
    return true;
}

void ReadIniFile(FileLists &lists, OptionsRecord &options, OutputSwitches &outputs, void *parent)
{
    ReadFileLists(lists, options);
    ReadOptions(options, outputs, parent);
}

bool WriteIniFile(FileLists &lists, OptionsRecord &options, OutputSwitches &outputs, void *parent)
{
    const std::string path = options.IniPath();
    // WriteFileLists may already have cleared files_changed when WriteOptions fails, so both flags
    // are kept here for the error path.
    int files_changed = options.files_changed;
    int options_changed = options.options_changed;
    bool lists_ok = WriteFileLists(lists, options);
    std::string error;
    bool options_ok = WriteOptions(options, outputs, parent, &error);
    if (lists_ok && options_ok)
        return true;
    // Nothing of the settings is known to be saved: keep the close check
    // asking, and do not let a later read see the unsaved image.
    ProfileDiscard(path);
    options.files_changed = files_changed;
    options.options_changed = options_changed;
    OptionPrompts().ShowError(path + "\n" + error, "Error: Cannot write init file!");
    return false;
}

void SetWorkingDirectory(OptionsRecord &options, const std::string &previous)
{
    if (ChangeDirectoryTo(options.working_directory) != 0) {
        OptionPrompts().ShowError(options.working_directory, "Error: Cannot change to specified path!");
        options.working_directory = previous;
        return;
    }
    // Stores the system's form of the path, so a relative entry does not depend on a later current
    // directory.
    options.working_directory = CurrentDirectory();
}
