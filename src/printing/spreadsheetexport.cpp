/*
 * Writes a list file as an HTML workbook in GBK, or hands it to the .xlsx writer when the target's
 * ending asks for that. exportSpreadsheet opens the list, picks the writer and runs it inside the
 * file system's atomic write. writeSpreadsheet sends the fixed head with the headings, then one
 * table row per scanned record, then the closing tags. Headings, cell openings and row values must
 * stay in the same column order: the list's fields first, any household columns after them.
 */
#include "printing/spreadsheetexport.h"

#include "platform/filesystem.h"
#include "printing/householdcolumns.h"
#include "printing/xlsxexport.h"
#include "storage/recorddb.h"

#include <QBuffer>
#include <QStringEncoder>
#include <algorithm>

namespace vendrel {

namespace {

// The head of the workbook, identical in every file, up to the column element's
// span count. Lines end in \n here and in CR LF in the file.
const char16_t kHeader[] = uR"(<html xmlns:o="urn:schemas-microsoft-com:office:office"
xmlns:x="urn:schemas-microsoft-com:office:excel"
xmlns="http://www.w3.org/TR/REC-html40">

<head>
<meta http-equiv=Content-Type content="text/html; charset=GB2312">
<meta name=ProgId content=Excel.Sheet>
<meta name=Generator content="Microsoft Excel 9">
<link rel=File-List href="./123.files/filelist.xml">
<link rel=Edit-Time-Data href="./123.files/editdata.mso">
<link rel=OLE-Object-Data href="./123.files/oledata.mso">
<!--[if gte mso 9]><xml>
 <o:DocumentProperties>
  <o:Author></o:Author>
  <o:LastAuthor></o:LastAuthor>
  <o:Created>2004-08-19T08:50:18Z</o:Created>
  <o:LastSaved>2004-08-18T12:36:19Z</o:LastSaved>
  <o:Company></o:Company>
  <o:Version>9.2812</o:Version>
 </o:DocumentProperties>
 <o:OfficeDocumentSettings>
  <o:DownloadComponents/>
  <o:LocationOfComponents HRef=""/>
 </o:OfficeDocumentSettings>
</xml><![endif]-->
<style>
<!--table
	{mso-displayed-decimal-separator:"\.";
	mso-displayed-thousand-separator:"\,";}
@page
	{margin:1.0in .75in 1.0in .75in;
	mso-header-margin:.5in;
	mso-footer-margin:.5in;}
tr
	{mso-height-source:auto;}
col
	{mso-width-source:auto;}
br
	{mso-data-placement:same-cell;}
.style0
	{mso-number-format:General;
	text-align:general;
	vertical-align:bottom;
	white-space:nowrap;
	color:windowtext;
	font-size:12.0pt;
	font-weight:400;
	font-style:normal;
	font-family:宋体;
	mso-generic-font-family:auto;
	mso-font-charset:134;
	border:none;
	mso-protection:locked visible;
	mso-style-name:常规;
	mso-style-id:0;}
td
	{padding-top:1px;
	padding-right:1px;
	padding-left:1px;
	color:windowtext;
	font-size:12.0pt;
	font-weight:400;
	font-style:normal;
	font-family:宋体;
	mso-generic-font-family:auto;
	mso-font-charset:134;
	text-align:general;
	vertical-align:bottom;}
.xl24
	{mso-style-parent:style0;
	font-family:"Times New Roman", serif;
	mso-font-charset:0;}
.xl25
	{mso-style-parent:style0;
	font-family:"Times New Roman", serif;
	mso-font-charset:0;
	mso-number-format:"\@";}
ruby
	{ruby-align:left;}
rt
	{font-size:9.0pt;
	font-family:宋体;
	mso-font-charset:134;
	display:none;}
-->
</style>
<!--[if gte mso 9]><xml>
 <x:ExcelWorkbook>
  <x:ExcelWorksheets>
   <x:ExcelWorksheet>
    <x:Name>Sheet1</x:Name>
    <x:WorksheetOptions>
     <x:DefaultRowHeight>285</x:DefaultRowHeight>
     <x:Selected/>
     <x:ProtectContents>False</x:ProtectContents>
     <x:ProtectObjects>False</x:ProtectObjects>
     <x:ProtectScenarios>False</x:ProtectScenarios>
    </x:WorksheetOptions>
   </x:ExcelWorksheet>
   <x:ExcelWorksheet>
    <x:Name>Sheet2</x:Name>
    <x:WorksheetOptions>
     <x:DefaultRowHeight>285</x:DefaultRowHeight>
     <x:ProtectContents>False</x:ProtectContents>
     <x:ProtectObjects>False</x:ProtectObjects>
     <x:ProtectScenarios>False</x:ProtectScenarios>
    </x:WorksheetOptions>
   </x:ExcelWorksheet>
   <x:ExcelWorksheet>
    <x:Name>Sheet3</x:Name>
    <x:WorksheetOptions>
     <x:DefaultRowHeight>285</x:DefaultRowHeight>
     <x:ProtectContents>False</x:ProtectContents>
     <x:ProtectObjects>False</x:ProtectObjects>
     <x:ProtectScenarios>False</x:ProtectScenarios>
    </x:WorksheetOptions>
   </x:ExcelWorksheet>
  </x:ExcelWorksheets>
  <x:WindowHeight>6750</x:WindowHeight>
  <x:WindowWidth>11700</x:WindowWidth>
  <x:WindowTopX>120</x:WindowTopX>
  <x:WindowTopY>90</x:WindowTopY>
  <x:ProtectStructure>False</x:ProtectStructure>
  <x:ProtectWindows>False</x:ProtectWindows>
 </x:ExcelWorkbook>
</xml><![endif]-->
</head>

<body link=blue vlink=purple>

<table x:str border=0 cellpadding=0 cellspacing=0 width=288 style='border-collapse:
 collapse;table-layout:fixed;width:216pt'>
 <col width=72 span=)";

const QString kCrLf = QStringLiteral("\r\n");

// The literal holds bare line feeds, so each one becomes CR LF here. The text ends in the middle
// of the column element, right after "span=", and the caller must go on with the column count.
QString headerText()
{
    QString text = QString::fromUtf16(kHeader);
    text.replace(QLatin1Char('\n'), kCrLf);
    return text;
}

// Field types not named here are written as text cells.
bool isNumeric(FieldType type)
{
    return type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Float;
}

// The first cell of a row also carries the row's height, so exactly one column may be built with
// firstField set.
QString cellStart(bool numeric, bool firstField)
{
    if (numeric) {
        return firstField
                   ? QStringLiteral("  <td height=21 class=xl24 align=right style='height:15.75pt' x:num>")
                   : QStringLiteral("  <td class=xl24 align=right x:num>");
    }
    // Text cells carry the text number format (class xl25), so spreadsheet programs
    // keep what they hold as typed: user number 0001 stays 0001, not 1.
    return firstField ? QStringLiteral("  <td height=21 class=xl25 style='height:15.75pt'>")
                      : QStringLiteral("  <td class=xl25>");
}

// & < > and both quotes, so a text shows as typed instead of becoming markup.
QString escaped(const QString &text)
{
    const auto special = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    };
    // Texts with nothing to escape are returned as they are, which spares building a second
    // string.
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString out = text.toHtmlEscaped(); // & < > "
    // The apostrophe must come after toHtmlEscaped: done first, the & of its own &#39; would be
    // escaped again to &amp;#39;.
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// The same for the GBK bytes of a text: byte by byte is safe, as GBK's second
// bytes are 0x40 and above and the characters escaped lie below.
QByteArray escapedBytes(const QByteArray &text)
{
    const auto special = [](char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; };
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QByteArray out;
    // The extra 16 bytes leave room for a few entities; a text needing more simply makes the array
    // grow.
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

const Status kWriteFailed = Status::error(StatusCode::Io, QStringLiteral("写入电子表格文件失败"));

} // namespace

// The output is a stream written piece by piece, so a failure or cancellation leaves out with an
// unfinished table. Callers that need all or nothing must discard it, as exportSpreadsheet does by
// way of the atomic write.
Status writeSpreadsheet(RecordDb &list, QIODevice &out, const Progress &progress, const HouseholdColumns *added)
{
    QStringEncoder gbk("GBK");
    const int nf = list.fieldCount();
    const int n = list.recordCount();
    QStringList headings;
    // Cell openings depend on the column alone, so they are encoded once here and reused for each
    // record instead of being built and converted per cell.
    QList<QByteArray> starts;
    QList<int> fields;
    for (int k = 1; k <= nf; ++k) {
        headings << list.field(k).name;
        starts << gbk.encode(cellStart(isNumeric(list.field(k).type), k == 1));
        // Field numbers count from 1, while the scanned row is asked by position in this list from
        // 0: gbkText(0) is field 1.
        fields << k;
    }
    if (added)
        for (const HouseholdColumns::Column &column : added->columns) {
            headings << column.heading;
            // The heading was just appended, so a size of 1 means this is the table's first
            // column, which happens when the list has no fields.
            starts << gbk.encode(cellStart(column.numeric, headings.size() == 1));
        }

    QString head = headerText();
    // Completes the column element the head left open: nine fields and two household columns give
    // span=11.
    head += QString::number(headings.size()) + QStringLiteral(" style='width:54pt'>") + kCrLf + kCrLf;
    head += QStringLiteral(" <tr height=21 style='mso-height-source:userset;height:15.75pt'>") + kCrLf;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        head += i == 0 ? QStringLiteral("  <td height=21 width=72 style='height:15.75pt;width:54pt'>")
                       : QStringLiteral("  <td width=72 style='width:54pt'>");
        head += escaped(headings[i]) + QStringLiteral("</td>") + kCrLf;
    }
    head += QStringLiteral(" </tr>") + kCrLf;
    // A write that takes fewer bytes than offered counts as failed, not only one that reports an
    // error.
    const auto put = [&out](const QByteArray &bytes) { return out.write(bytes) == bytes.size(); };
    if (!put(gbk.encode(head)))
        return kWriteFailed;

    const QByteArray rowStart = " <tr height=21 style='height:15.75pt'>\r\n";
    const QByteArray cellEnd = "</td>\r\n";
    const QByteArray rowEnd = " </tr>\r\n";
    QByteArray row;
    bool written = true;
    bool cancelled = false;
    const Status read = list.scan(fields, [&](const RecordDb::ScanRow &record) {
        row.resize(0); // keeps its room: each row is built where the last one was
        row += rowStart;
        for (int i = 0; i < nf; ++i) {
            row += starts[i];
            // The field's bytes are already GBK, so they are escaped as bytes and never converted
            // to a QString and back.
            row += escapedBytes(record.gbkText(i));
            row += cellEnd;
        }
        if (added) {
            const QStringList texts = added->texts(record.household());
            for (qsizetype i = 0; i < qsizetype(added->columns.size()); ++i) {
                // Household columns follow the nf list fields in starts: with nine fields the
                // first one is at index 9. value(i) gives an empty text when the household has
                // fewer texts than columns, so the row keeps its full number of cells.
                row += starts[nf + i];
                row += escapedBytes(gbk.encode(texts.value(i)));
                row += cellEnd;
            }
        }
        row += rowEnd;
        written = put(row);
        // Progress is not asked after a failed write, so the two flags never both name a reason.
        // Returning false ends the scan.
        cancelled = written && !goOn(progress, record.recNo(), n);
        return written && !cancelled;
    });
    // The callback's own reasons are checked before the scan's status, so a stop it asked for is
    // reported as cancelled or as a write error whatever the scan returned. A cancellation at the
    // last record also ends here, before the closing tags are written.
    if (cancelled)
        return cancelledByOperator();
    if (!written)
        return kWriteFailed;
    if (!read)
        return read;
    if (!put(gbk.encode(QStringLiteral("</table>\r\n</body>\r\n</html>\r\n"))))
        return kWriteFailed;
    return Status::ok();
}

// Holds the whole workbook in memory and has no household columns. On failure the partly filled
// bytes are dropped and the writer's status is returned.
Result<QByteArray> spreadsheetBytes(RecordDb &list, const Progress &progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (Status written = writeSpreadsheet(list, buffer, progress); !written)
        return written;
    return bytes;
}

// Only the ending counts, in any letter case: list.XLSX matches, list.xlsx.xls does not.
bool isXlsxPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

Status exportSpreadsheet(FileSystem &files, const QString &listPath, const QString &xlsPath,
                         const Progress &progress, const HouseholdColumns *added)
{
    // Both writers must keep the same parameters and return type, as one is picked here and called
    // through the same pointer.
    const auto writer = isXlsxPath(xlsPath) ? writeXlsx : writeSpreadsheet;
    auto list = RecordDb::open(listPath, ShareMode::Shared, OpenCheck::Header); // a list the program wrote; reads report a damaged page
    if (!list) {
        files.remove(xlsPath);
        return list.status();
    }
    Status written;
    // The callback's false tells writeWith not to put the file in place. The writer's status is
    // kept outside the callback because writeWith itself only reports yes or no.
    const bool committed = files.writeWith(xlsPath, [&](QIODevice &out) {
        written = writer(**list, out, progress, added);
        return written.isOk();
    });
    // The writer's reason goes first, so a read error or a cancellation is not hidden behind the
    // general write error. That one is left for a workbook written in full that could not be
    // committed.
    if (!written)
        return written;
    return committed ? Status::ok() : kWriteFailed;
}

} // namespace vendrel
