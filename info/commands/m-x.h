// Commands by name and the screen height: reading a command name with
// completion, execute-command, describe-command and set-screen-height.
#pragma once

// Highest screen height set-screen-height accepts; larger numbers are refused,
// so that a mistyped count cannot ask for millions of rows.
constexpr int max_screen_height = 10000;
