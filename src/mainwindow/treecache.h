#pragma once
// The village tree cache file sxk: the tree's items in display order, so a refresh
// need not rebuild the tree from the registry and every address. It is only a
// cache: a file this program cannot read back whole is treated as missing.
//
// Layout (little-endian): "VSXK", u16 version 1, u32 item count, then per item
// u8 level, u8 image, u8 selected image, i32 value, u16 byte length and the text in
// GBK; last a u16 CRC-16 of everything before it.

#include "mainwindow/villagetree.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <optional>

namespace vendrel {

// The file is read only when it is at least this long.
constexpr qint64 kTreeCacheMinimumSize = 2;

// nullopt when a text cannot be written in GBK or is too long for the layout.
std::optional<QByteArray> encodeTreeCache(const std::vector<TreeItem> &items);
// nullopt for anything that is not a whole, well-formed cache.
std::optional<std::vector<TreeItem>> decodeTreeCache(const QByteArray &bytes);

// The cached tree, or nullopt when the file is missing, shorter than 2 bytes or unreadable.
std::optional<VillageTree> loadTreeCache(const FileSystem &fs, const QString &path);
// Writes the tree (atomically); false when it could not be written.
bool saveTreeCache(FileSystem &fs, const QString &path, const VillageTree &tree);

} // namespace vendrel
