#include "subscribers/villages.h"

#include "common/gbk.h"
#include "common/textconv.h"
#include "storage/inifile.h"
#include "storage/villageregistry.h"

namespace vendrel {

const QString kRegisterVillagePrompt = QStringLiteral(
    "注册村名是为了把用户按村分组归类。添加用户时，用户地址中必须含有一个已注册的村名。"
    "例如注册了“东庄”这个村名以后，凡是地址中含有“东庄”字样的用户（前后还可以有其它文字，"
    "如“城关镇东庄三组”），都会归到东庄这个村名下。");

QString villageRegisteredMessage(const QString &village)
{
    return QStringLiteral("您输入的") + village + QStringLiteral("村名已录入");
}

bool belongsToVillage(const QString &address, const QString &village)
{
    return !village.isEmpty() && containsText(address, village);
}

bool passesVillageCheck(const QString &address, const QStringList &villages)
{
    for (const QString &village : villages)
        if (belongsToVillage(address, village))
            return true;
    return false;
}

namespace {

// A section name must survive the INI syntax unchanged: no brackets or '=', no line
// breaks, no comment mark at the start, no blanks or quotes around it (they would be
// trimmed).
bool iniCanCarry(const QString &name)
{
    if (name.front().isSpace() || name.back().isSpace())
        return false;
    if (name.front() == QLatin1Char(';') || name.front() == QLatin1Char('#'))
        return false;
    // A value in matching quotes is read back without them.
    if (name.size() >= 2 && name.front() == name.back() && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\'')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

Status registerVillage(FileSystem &fs, const QString &registryPath, const QString &name)
{
    if (name.isEmpty() || !iniCanCarry(name))
        return Status::error(StatusCode::RefusedInput, QStringLiteral("村名中不能有方括号“[ ]”、等号“=”或换行，不能以分号“;”或井号“#”开头，"
                                            "前后也不能有空格或引号，请换一个写法再注册"));
    if (!gbk::canEncode(name))
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("村名“%1”中有无法保存的字符，请换一个写法再注册").arg(name));

    IniFile registry(fs, registryPath);
    const Result<QStringList> villages = registry.readEach(kVillageKey);
    const Result<QStringList> sections = registry.sections();
    if (!villages || !sections)
        return Status::error(StatusCode::Io, QStringLiteral("村名登记文件 %1 无法读取，村名未录入").arg(registryPath));
    if (villages->contains(name))
        return Status::error(StatusCode::RefusedInput,
                             QStringLiteral("您输入的") + name + QStringLiteral("村名已经注册过了，不用重复注册"));
    // Section names are matched without regard to case by INI readers: a section of
    // that name would be overwritten, changing another village.
    for (const QString &section : *sections)
        if (section.compare(name, Qt::CaseInsensitive) == 0)
            return Status::error(StatusCode::RefusedInput,
                                 QStringLiteral("村名登记中已有“%1”一项，与您输入的“%2”冲突，请换一个写法再注册")
                                     .arg(section, name));

    if (!registry.write(name, kVillageKey, name))
        return Status::error(StatusCode::Io, QStringLiteral("村名登记文件 %1 无法写入，村名未录入").arg(registryPath));
    return {};
}

Status unregisterVillage(FileSystem &fs, const QString &registryPath, const QString &name)
{
    IniFile registry(fs, registryPath);
    const Result<QStringList> sections = registry.sections();
    const Result<QStringList> villages = registry.readEach(kVillageKey);
    if (!sections || !villages)
        return Status::error(StatusCode::Io, QStringLiteral("村名登记文件 %1 无法读取，村名未注销").arg(registryPath));
    // readEach gives the yy value of each section, in the order of sections().
    const qsizetype at = villages->indexOf(name);
    if (at < 0)
        return Status::error(StatusCode::NotFound,
                             QStringLiteral("村名登记中没有“%1”（登记文件可能已被改动），村名未注销").arg(name));
    if (!registry.removeSection(sections->at(at)))
        return Status::error(StatusCode::Io, QStringLiteral("村名登记文件 %1 无法写入，村名未注销").arg(registryPath));
    return {};
}

} // namespace vendrel
