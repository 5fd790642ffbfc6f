// The handler families of the option table. Each family handler reads its
// row's fields, keys, words and dialog from the row's binding.
#pragma once
#include "shell/options/options.h"

#define OPTION_HANDLER(name) \
    void name(OptionsRecord &record, const OptionEntry *entry, \
              std::vector<std::string> *args, int mode, void *parent)

OPTION_HANDLER(HandleYesNo);
OPTION_HANDLER(HandleYesNoExclusive);
OPTION_HANDLER(HandleAsmCase);
OPTION_HANDLER(HandleFlagModifier);
OPTION_HANDLER(HandleThreeFlags);
OPTION_HANDLER(HandleFlagName);
OPTION_HANDLER(HandleFlagChar);
OPTION_HANDLER(HandleText);
OPTION_HANDLER(HandleStyleSheet);
OPTION_HANDLER(HandleNumber);
OPTION_HANDLER(HandleFlagNumber);
OPTION_HANDLER(HandleWarningLevel);
OPTION_HANDLER(HandleCompilerType);
OPTION_HANDLER(HandleList);
OPTION_HANDLER(HandleFlagList);
OPTION_HANDLER(HandleFileSearchList);
OPTION_HANDLER(HandleTypeSizes);
OPTION_HANDLER(HandleLimits);
OPTION_HANDLER(HandleHtml);
OPTION_HANDLER(HandleFontFile);
OPTION_HANDLER(HandleIntermediatePath);
OPTION_HANDLER(HandleHelpFiles);

// The reset value of the warning level for a tool kind.
int WarningLevelReset(uint32_t tool_mask);
// The highest warning level a tool kind offers.
int WarningLevelHighest(uint32_t tool_mask);
