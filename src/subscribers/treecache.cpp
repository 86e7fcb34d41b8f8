/*
 * Keeps the built village tree in a file, so that opening the browsing display need not build it
 * from every address. readBrowsingContent takes a stamp of the database and the village registry,
 * and loadTreeCache accepts the file only if it decodes completely and carries that same stamp.
 * Otherwise the tree is built from the addresses and saved under the stamp. A cache that cannot be
 * used is no error; it only costs a rebuild.
 */
#include "subscribers/treecache.h"

#include "common/gbk.h"
#include "storage/recorddb.h"
#include "storage/villageregistry.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <limits>

namespace vendrel {

namespace {

const QByteArray kMagic = QByteArrayLiteral("VSXK");
// decodeTreeCache takes this version only, so a change to the layout needs a new number here;
// files with the old one are then built again.
constexpr quint16 kVersion = 2;
// Magic, version, the stamp's three lengths and counter, the item count.
constexpr qsizetype kHeaderSize = 4 + 2 + 2 + 8 + 1 + 4;
// Level, image, selected image, value and text length: 9 bytes before the text, so an item with 4
// bytes of text takes 13.
constexpr qsizetype kItemFixedSize = 1 + 1 + 1 + 4 + 2;
constexpr qsizetype kChecksumSize = 2;

// Writes the value in little-endian order whatever the machine. Callers name T, because it alone
// decides how many bytes go out, and Reader must take the same type.
template <typename T>
void put(QByteArray &out, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    out.append(buffer, sizeof(T));
}

// Reads fixed-size values from a byte array; any read past the end marks it failed.
class Reader {
public:
    // Holds a view only, so the bytes must outlive the reader.
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T>
    T take()
    {
        if (!ensure(sizeof(T)))
            return T{};
        const T value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    QByteArrayView takeBytes(qsizetype n)
    {
        if (!ensure(n))
            return {};
        const QByteArrayView view = m_bytes.sliced(m_pos, n);
        m_pos += n;
        return view;
    }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    // A failure sticks: each later read gives zero or no bytes and does not move on. Callers can
    // therefore read several values and ask failed() once, before they use them.
    bool ensure(qsizetype n)
    {
        if (m_failed || n > remaining())
            m_failed = true;
        return !m_failed;
    }
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace

// Gives no stamp when the change counter is negative or the registry exists but cannot be read;
// the caller then neither loads nor saves a cache.
std::optional<TreeStamp> readTreeStamp(const RecordDb &subscribers, const FileSystem &fs,
                                       const QString &villagesPath)
{
    TreeStamp stamp;
    stamp.pairIdentity = subscribers.pairIdentity();
    stamp.changeCounter = subscribers.changeCounter();
    if (stamp.changeCounter < 0)
        return std::nullopt;
    QByteArray villages;
    // A registry that does not exist is hashed as no bytes, so it gives the same stamp as an empty
    // file, and creating one with villages in it changes the stamp.
    if (fs.exists(villagesPath)) {
        bool ok = false;
        villages = fs.readAll(villagesPath, &ok);
        if (!ok)
            return std::nullopt;
    }
    stamp.villagesDigest = QCryptographicHash::hash(villages, QCryptographicHash::Sha256);
    return stamp;
}

// Gives nothing when some part does not fit the format, rather than a cache with cut lengths or
// altered names.
std::optional<QByteArray> encodeTreeCache(const TreeCacheContent &content)
{
    const TreeStamp &stamp = content.stamp;
    const std::vector<TreeItem> &items = content.items;
    // These are the limits of the count and length fields written below; a larger number would be
    // cut off by the casts.
    if (items.size() > std::numeric_limits<quint32>::max()
        || stamp.pairIdentity.size() > std::numeric_limits<quint16>::max()
        || stamp.villagesDigest.size() > std::numeric_limits<quint8>::max())
        return std::nullopt;
    QByteArray out;
    // The 12 is only an estimate of the text bytes per item; longer texts make the array grow.
    out.reserve(kHeaderSize + stamp.pairIdentity.size() + stamp.villagesDigest.size()
                + qsizetype(items.size()) * (kItemFixedSize + 12) + kChecksumSize);
    out.append(kMagic);
    put<quint16>(out, kVersion);
    put<quint16>(out, quint16(stamp.pairIdentity.size()));
    out.append(stamp.pairIdentity);
    put<qint64>(out, stamp.changeCounter);
    put<quint8>(out, quint8(stamp.villagesDigest.size()));
    out.append(stamp.villagesDigest);
    put<quint32>(out, quint32(items.size()));
    for (const TreeItem &t : items) {
        // The length stored is that of the GBK bytes, not of the characters. One text that GBK
        // cannot hold gives up the whole cache.
        const Result<QByteArray> text = gbk::encode(t.text);
        if (!text || text->size() > std::numeric_limits<quint16>::max())
            return std::nullopt;
        put<quint8>(out, quint8(t.level));
        put<quint8>(out, quint8(t.image));
        put<quint8>(out, quint8(t.selectedImage));
        put<qint32>(out, qint32(t.value));
        put<quint16>(out, quint16(text->size()));
        out.append(*text);
    }
    // Computed before it is appended, so it covers all bytes from the magic to the last item and
    // not itself.
    put<quint16>(out, qChecksum(out));
    return out;
}

std::optional<TreeCacheContent> decodeTreeCache(const QByteArray &bytes)
{
    // With 21 bytes of header and 2 of checksum, anything under 23 bytes cannot be a cache; the
    // test also keeps the checksum read below within the array.
    if (bytes.size() < kHeaderSize + kChecksumSize)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).chopped(kChecksumSize);
    if (qFromLittleEndian<quint16>(bytes.constData() + body.size()) != qChecksum(body))
        return std::nullopt;

    Reader in(body);
    if (in.takeBytes(kMagic.size()) != kMagic || in.take<quint16>() != kVersion)
        return std::nullopt;
    TreeCacheContent content;
    // The inner take reads the length first, then takeBytes reads that many bytes; the digest
    // below works the same way.
    content.stamp.pairIdentity = in.takeBytes(in.take<quint16>()).toByteArray();
    content.stamp.changeCounter = in.take<qint64>();
    content.stamp.villagesDigest = in.takeBytes(in.take<quint8>()).toByteArray();
    const quint32 count = in.take<quint32>();
    // Every item takes at least its fixed part: a count beyond that is a damaged file.
    if (in.failed() || count > quint64(in.remaining()) / kItemFixedSize)
        return std::nullopt;

    std::vector<TreeItem> &items = content.items;
    // The count was checked against the bytes left, so a damaged one cannot ask for a huge
    // reserve: with 30 bytes left, at most 3 items are accepted.
    items.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        TreeItem t;
        t.level = in.take<quint8>();
        t.image = in.take<quint8>();
        t.selectedImage = in.take<quint8>();
        t.value = in.take<qint32>();
        const quint16 length = in.take<quint16>();
        t.text = gbk::decode(in.takeBytes(length).toByteArray());
        if (in.failed())
            return std::nullopt;
        items.push_back(std::move(t));
    }
    // Bytes left over mean that the count and the content disagree. The tree's own check comes
    // last, since a file can be read in full and still hold items that form no tree.
    if (!in.atEnd() || !VillageTree::isWellFormed(items))
        return std::nullopt;
    return content;
}

// Tests run from cheap to costly: the size before reading, the checksum and layout while decoding,
// the stamp at the end. Failing any of them gives no tree.
std::optional<VillageTree> loadTreeCache(const FileSystem &fs, const QString &path, const TreeStamp &current)
{
    if (fs.size(path) < kTreeCacheMinimumSize)
        return std::nullopt;
    bool ok = false;
    const QByteArray bytes = fs.readAll(path, &ok);
    if (!ok)
        return std::nullopt;
    std::optional<TreeCacheContent> content = decodeTreeCache(bytes);
    if (!content || content->stamp != current)
        return std::nullopt;
    return VillageTree(std::move(content->items));
}

// False when the tree cannot be encoded, in which case the file is not touched, or when writing
// fails.
bool saveTreeCache(FileSystem &fs, const QString &path, const VillageTree &tree, const TreeStamp &builtFrom)
{
    const std::optional<QByteArray> bytes = encodeTreeCache({builtFrom, tree.items()});
    return bytes && fs.writeAll(path, *bytes);
}

Result<BrowsingContent> readBrowsingContent(RecordDb &subscribers, FileSystem &fs, const QString &cachePath,
                                            const QString &villagesPath)
{
    // Taken before the lists and the registry are read. If either source changes after this, the
    // cache is saved under the older stamp and the next comparison turns it away.
    const std::optional<TreeStamp> stamp = readTreeStamp(subscribers, fs, villagesPath);
    std::optional<VillageTree> cached;
    if (stamp)
        cached = loadTreeCache(fs, cachePath, *stamp);
    // Addresses are needed only to build a tree, so they are read only when no cache was accepted.
    Result<SubscriberList> list = readSubscriberList(subscribers, !cached);
    if (!list)
        return list.status(); // a tree built from blank addresses must never be cached
    BrowsingContent content{std::move(*list), {}, {}};
    if (cached) {
        content.tree = std::move(*cached);
        content.tree.shareNames(content.list.records, content.list.names);
    } else {
        const Result<QStringList> villages = readVillages(fs, villagesPath);
        // An unreadable registry does not stop the display: the error is passed on in the content,
        // and the tree is built with no villages.
        if (!villages)
            content.villagesError = villages.status();
        content.tree = VillageTree::build(villages ? *villages : QStringList(), content.list.addresses);
        // Only a cache: one that could not be written is built again next time, and
        // the stamp of whatever file is left keeps that from being trusted. A tree
        // built without the registry is never cached as if it were current.
        if (stamp && villages && !content.tree.isEmpty())
            saveTreeCache(fs, cachePath, content.tree, *stamp);
    }
    // Only the build above uses the addresses, so their memory is not kept with the lists.
    content.list.addresses = {};
    return content;
}

} // namespace vendrel
