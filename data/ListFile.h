#pragma once
// The file of the comment and material lists: a 12-byte header {12, item size, 1}, then the
// items, each whole, to the end of the file (no count, no checksum).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr std::int32_t LISTFILE_HEADER_SIZE = 12;
constexpr std::int32_t LISTFILE_VERSION = 1;

// Reads the items of a list file, at most maxItems (0: no limit), handing each item's bytes to
// `item`. 0 at least one item; 1 wrong header or no item; 23 header short; 25 not opened.
// A trailing partial item is ignored.
int LISTFILE_Read(const char *path, std::int32_t itemSize, std::size_t maxItems,
                  const std::function<void(const std::uint8_t *)> &item);
// Writes the header and the items through a temporary file, so a failed write keeps the
// previous file. 0; 25 not created; 24 not written.
int LISTFILE_Write(const char *path, std::int32_t itemSize, const std::vector<std::uint8_t> &items);
