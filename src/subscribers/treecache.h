#pragma once
// The village tree cache file sxk: the tree's items in display order, so a refresh
// need not rebuild the tree from the registry and every address. It is only a
// cache, trusted only while it proves current: it carries the state its tree was
// built from (the subscriber pair's identity and change counter, and a digest of
// pz.ini), and a file stamped with another state, or one this program cannot read
// back whole, is treated as missing.
//
// Layout (little-endian): "VSXK", u16 version 2, the stamp (u16 byte length and the
// pair identity, i64 change counter, u8 byte length and the digest), u32 item count,
// then per item u8 level, u8 image, u8 selected image, i32 value, u16 byte length and
// the text in GBK; last a u16 CRC-16 of everything before it.

#include "common/result.h"
#include "platform/filesystem.h"
#include "subscribers/subscriberlist.h"
#include "subscribers/villagetree.h"

#include <QByteArray>
#include <optional>

namespace vendrel {

class RecordDb;

// The file is read only when it is at least this long.
constexpr qint64 kTreeCacheMinimumSize = 2;

// What the village tree is built from.
struct TreeStamp {
    QByteArray pairIdentity;
    qint64 changeCounter = 0;
    QByteArray villagesDigest; // SHA-256 of pz.ini's bytes (of no bytes when it is missing)

    bool operator==(const TreeStamp &) const = default;
};

// The state of the subscriber database and pz.ini now; nullopt when it cannot be read,
// and then no cache is trusted or written. Read it before reading what the tree is
// built from, so that a change made meanwhile is never hidden behind the stamp.
std::optional<TreeStamp> readTreeStamp(const RecordDb &subscribers, const FileSystem &fs,
                                       const QString &villagesPath);

struct TreeCacheContent {
    TreeStamp stamp;
    std::vector<TreeItem> items;

    bool operator==(const TreeCacheContent &) const = default;
};

// nullopt when a text cannot be written in GBK or a value is too long for the layout.
std::optional<QByteArray> encodeTreeCache(const TreeCacheContent &content);
// nullopt for anything that is not a whole, well-formed cache.
std::optional<TreeCacheContent> decodeTreeCache(const QByteArray &bytes);

// The cached tree when the file holds one built from exactly the state current;
// nullopt when it is missing, shorter than 2 bytes, unreadable or stamped otherwise.
std::optional<VillageTree> loadTreeCache(const FileSystem &fs, const QString &path, const TreeStamp &current);
// Writes the tree with the state it was built from (atomically); false when it could
// not be written.
bool saveTreeCache(FileSystem &fs, const QString &path, const VillageTree &tree, const TreeStamp &builtFrom);

// What the browsing display shows: the lists, and the village tree from sxk when the
// file proves current, else built from pz.ini and every address and written to sxk
// (when not empty) stamped with the state read before building. A subscriber that
// cannot be read gives the read error, and no cache is written.
struct BrowsingContent {
    SubscriberList list; // without the addresses
    VillageTree tree;
    Status villagesError; // pz.ini could not be read: the tree holds no village
};
Result<BrowsingContent> readBrowsingContent(RecordDb &subscribers, FileSystem &fs, const QString &cachePath,
                                            const QString &villagesPath);

} // namespace vendrel
