// Finding documents and reading them: the search path `infopath`, the name and
// compression suffixes tried for every name, the cache of resolved names, reading
// plain and compressed files, CR LF conversion and the file error messages.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Where bytes were removed from a file text.
//
// Reading a file converts CR LF line ends to LF and expands image tags, so the
// text in memory is shorter than the file as stored (after decompression). A
// document's tag table counts bytes as stored; translate_stored_offset turns
// such an offset into one of the text in memory.
//
// A removal_record is sorted by `offset` (strictly increasing). Each entry says:
// from `offset` in the converted text on (up to the next entry), the byte at
// converted offset c was stored at c + `removed`. `removed` is the total number
// of bytes removed before that point and never decreases. An empty record means
// nothing was removed.
struct text_shift {
  size_t offset;  // offset in the converted text
  size_t removed; // bytes removed before `offset`, counted from the start
};
using removal_record = std::vector<text_shift>;

// The offset in the converted text of the first byte that came from stored
// offset `stored` or later. For an offset inside a removed run (a CR before LF,
// the tail of an image tag) that is the first byte kept after the run. Offsets
// past the end of the text translate past its end as well; callers clamp.
size_t translate_stored_offset(const removal_record &record, size_t stored);

// The record of two removals in a row: `first` maps the stored text to an
// intermediate text, `second` the intermediate text to the final one.
removal_record compose_removal_records(const removal_record &first, const removal_record &second);

// Appends to `record` the removal of `count` bytes of the input, so that the
// converted text continues at `offset` with the input byte that followed them.
// `offset` must not be below the last entry's offset.
void removal_record_add(removal_record &record, size_t offset, size_t count);

// ---------------------------------------------------------------------------
// Search path.

// The search path: directories separated by ":", searched in order. Empty and
// with infopath_size 0 until first set.
extern std::string infopath;
// Bytes reserved for `infopath`; 0 means the path was never set.
extern size_t infopath_size;

// The built-in default search path, as stored (its "PATH" element unexpanded).
inline constexpr const char *default_infopath =
    ".:PATH:/usr/local/info:/usr/info:/usr/local/lib/info:/usr/lib/info:/usr/local/zav/info:"
    "/usr/local/zav/lib/info:/usr/zav/info:/usr/zav/lib/info:/opt/zav/info:/usr/share/info:"
    "/usr/share/lib/info:/usr/local/share/info:/usr/local/share/lib/info:"
    "/usr/zav/lib/vellum/info:/usr/local/zav/lib/vellum/info:/usr/local/lib/vellum/info:"
    "/usr/local/vellum/info";

// Suffixes appended to a name in each directory, in trial order.
extern const char *const info_suffixes[]; // ".info", "-info", "/index", ".inf", "", null

// Compression suffixes with their decompressors, in trial order; ends with a
// null pair. The decompressor is a program name and fixed arguments split at
// blanks ("gzip -d").
struct compress_suffix {
  const char *suffix;
  const char *decompressor;
};
extern const compress_suffix compress_suffixes[];

// Adds a colon-separated directory list in front (`where` 0) or at the end
// (`where` 1) of `infopath`. An element exactly "PATH" is replaced by the
// directories build_infopath_from_path derives.
void info_add_path(const char *path, int where);
// The Info directories beside those of the PATH environment variable, joined by
// ":" ("" when there are none).
std::string build_infopath_from_path();
// The element of `string` starting at `index`, up to the next ":" or the end;
// `index` moves past that colon. None when `string` is null or `index` is at or
// past its end. An empty element comes back as "".
std::optional<std::string> extract_colon_unit(const char *string, size_t &index);
// Sets `infopath` to default_infopath when it was never set.
void maybe_initialize_infopath();
// Empties `infopath` and marks it unset.
void zap_infopath();

// ---------------------------------------------------------------------------
// Name lookup.

// The full path of an existing file for `name`, or `name` itself when nothing is
// found (for "./" and "../" names: the working directory, "/" and the name).
// Names beginning with "/" are searched in their own directory, "~" names after
// tilde expansion, others along `infopath`. Found paths are cached under the
// requested name for the rest of the process. Sets filesys_error_number to 0 on
// entry (and to the system error when the working directory cannot be had).
std::string info_find_fullpath(std::string_view name);
// Searches every directory of `path` for `name` with the suffixes.
std::optional<std::string> info_file_in_path(std::string_view name, std::string_view path);
// Searches only the directory part of `name` (up to its last "/") for its last
// component, with the suffixes.
std::optional<std::string> info_absolute_file(std::string_view name);
// The name cache (exact, case-sensitive comparison of the requested name).
const std::string *lookup_info_filename(std::string_view name);
void remember_info_filename(std::string_view name, std::string_view full_path);

// ---------------------------------------------------------------------------
// Reading.

// A whole file as read: CR LF converted and image tags expanded. The text is
// `contents`, or the file's own pages where the file was mapped instead of read
// (see filesys_map_plain_files); data() and size() give it either way, and
// data()[size()] is a NUL. `removals` tells where bytes of the stored file
// were dropped (see translate_stored_offset).
struct file_text {
  std::string contents;
  removal_record removals;
  // Whether the text may hold a form feed, which ends a node as the unit
  // separator does; false only where reading saw none.
  bool form_feeds = true;

  file_text() = default;
  // A copy holds its bytes in `contents`, also when the original is mapped.
  file_text(const file_text &other);
  file_text(file_text &&other) noexcept;
  file_text &operator=(const file_text &other);
  file_text &operator=(file_text &&other) noexcept;
  // A new text may later be read into the same memory; cached search matches
  // are keyed by the text's address, so freeing one must invalidate them.
  ~file_text();

  char *data() { return mapped_ ? mapped_ : contents.data(); }
  const char *data() const { return mapped_ ? mapped_ : contents.data(); }
  size_t size() const { return mapped_ ? mapped_size_ : contents.size(); }
  bool mapped() const { return mapped_ != nullptr; }
  // Takes over the mapping in slot SLOT of the list of mapped texts, whose first
  // SIZE bytes are the text.
  void adopt_mapping(int slot, char *begin, size_t size);

private:
  void release_mapping();
  char *mapped_ = nullptr;
  size_t mapped_size_ = 0;
  int mapping_slot_ = -1;
};

// Whether plain files are mapped instead of read: for a run that writes nodes
// and ends, where nothing of a file is kept across commands and the first
// look at a node needs no more than its own pages. A reading session keeps
// the bytes as they were read, whatever later happens to the file. A mapped
// file that shrinks while in use reads as NUL bytes past its new end from then
// on, and is reported by filesys_damaged_text_path.
extern bool filesys_map_plain_files;
// The path of a mapped file that shrank under its text while it was in use;
// none when every mapped text stayed whole.
std::optional<std::string> filesys_damaged_text_path();

// The system error a file that is no regular file and no directory is refused
// with: its message follows the name like that of any file that cannot be read.
inline constexpr int filesys_error_not_regular = EINVAL;

// Opens a file for reading as a document or key file: without blocking on
// whatever sits at the path, and only when the descriptor is a regular file.
// -1 with errno set otherwise: EISDIR for a directory, filesys_error_not_regular
// for anything else that is no regular file (a FIFO, a device, a socket).
int filesys_open_regular(const char *path);

// Reads a whole file. `status` is what the caller got from stat for `path`; its
// size is used for plain files, which must yield exactly that many bytes. A name
// with a compression suffix is read through its decompressor, which must run and
// end with success. `*compressed` (when not null) is set to whether the name has
// a compression suffix. None on failure, with filesys_error_number set.
std::optional<file_text> filesys_read_info_file(const char *path, const struct stat &status,
                                                bool *compressed);
// The decompressed bytes of `path`, unconverted. None (with filesys_error_number
// set) when the name has no decompressor, the file cannot be opened, the
// decompressor cannot be started, reading fails, or the decompressor ends with
// a failure status or by a signal: never a shortened text.
std::optional<std::string> filesys_read_compressed(const char *path);
// Whether the name has a compression suffix with a decompressor.
int compressed_filename_p(const char *name);
// The decompressor of the name's suffix (from the last "." that is not the first
// byte, compared exactly), or null.
const char *filesys_decompressor_for_file(const char *name);
// Removes in place every CR immediately followed by LF; returns the new size.
// The removals are appended to `record` when it is not null.
size_t convert_eols(char *text, size_t size, removal_record *record = nullptr);

// Whether the whole name is, ignoring case, "dir" followed by one of the Info
// suffixes and optionally one of the compression suffixes.
int is_dir_name(const char *name);

// ---------------------------------------------------------------------------
// Errors.

// The error of the last failed lookup or read: a system error number, one of the
// codes below, or 0 for none.
extern int filesys_error_number;
// The decompressor of a file could not be started (program missing or not
// executable).
inline constexpr int filesys_error_no_decompressor = -1;
// The decompressor ended with a failure status or by a signal (corrupt or
// truncated data).
inline constexpr int filesys_error_decompress_failed = -2;

// None for error number 0; else "NAME: MESSAGE" with the platform's message for a
// system error number, or for the codes above "NAME: cannot run PROGRAM" and
// "NAME: PROGRAM failed" (PROGRAM is the decompressor of the last failure, so
// NAME may be the requested name rather than the path read).
std::optional<std::string> filesys_error_string(const char *name, int error_number);

// ---------------------------------------------------------------------------
// Decompression notice.

// While a decompressor runs, the session shows "DECOMPRESSOR < PATH..." in the
// echo area. It installs these once its windows exist (info_windows_initialized_p);
// while they are null there is no notice. The show hook gets the whole notice
// text; the clear hook runs at the end, on success and failure alike.
extern void (*filesys_notice_hook)(const char *notice);
extern void (*filesys_notice_clear_hook)();
