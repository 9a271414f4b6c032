// Keystroke recording (--dribble): every key the reader takes, as one raw byte,
// in the order taken, so that the file can be replayed with --restore.
#pragma once

// Closes a file already open, then creates (truncates) FILENAME; when it
// cannot be created nothing is recorded and nothing is said.
void open_dribble_file(const char *filename);
// Flushes and closes the file, if one is open.
void close_dribble_file();
// Records one key.
void dribble(unsigned char key);
// Whether a file is open.
bool dribble_file_open_p();
