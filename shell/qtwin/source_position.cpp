#include "shell/qtwin/source_position.h"

std::function<void(const SourcePositionRequest &)> source_position_hook;

void OpenSourcePosition(const SourcePositionRequest &request)
{
    if (source_position_hook)
        source_position_hook(request);
}
