#!/bin/bash
# zokwin as a user finds it under Xvfb with openbox: the checks of
# zebwin_openbox.sh, made on zokwin (screenshots in screenshots/zokwin_openbox).
WINDOW_PROGRAM=zokwin exec bash "$(dirname "${BASH_SOURCE[0]}")/zebwin_openbox.sh" "$@"
