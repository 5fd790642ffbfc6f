// The one way into a source position from outside the source view: the
// message pane's double click, the main window's Source View command and the
// browse views. Until the source view exists the request goes to a hook
// (tests record it); without a hook nothing opens.
#pragma once
#include <functional>
#include <string>

class QWidget;

struct SourcePositionRequest {
    QWidget *parent = nullptr;
    std::string file;
    int line = 0;
    int external = 0;        // option_external_sourceview
    int colour = 0;          // option_sourceview_color
    int font = 10;           // stock font: 11 with the Courier switch, else 10
    int devstudio = 0;       // option_external_sourceview_devstudio
    std::string application; // option_external_sourceview_application
};

extern std::function<void(const SourcePositionRequest &)> source_position_hook;

void OpenSourcePosition(const SourcePositionRequest &request);
