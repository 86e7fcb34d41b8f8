/*
 * Lets the operator say which caption of a bank file's header holds which field of a BankMapping.
 * The constructor builds one combo box per column field from a table of member pointers and
 * remembers each pair in m_columns; mapping() walks the same pairs to read the choices back. The
 * dialog neither checks nor saves the result: the caller does so after it is accepted, and may
 * show the same dialog again with its entries intact.
 */
#include "statements/ui/bankmappingdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vendrel {

namespace {

// The first entry of each box. mapping() knows it by its index 0 and not by this text.
const QString kNone = QStringLiteral("（无）");

} // namespace

BankMappingDialog::BankMappingDialog(const QStringList &header, const BankMapping &start, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("bankMappingDialog"));
    setWindowTitle(QStringLiteral("银行列设置"));
    auto *form = new QFormLayout(this);
    auto *hint = new QLabel(QStringLiteral("请说明这家银行的对账单中各列的意思。设置按银行名称保存，以后同样的文件自动识别。\n"
                                           "“收入”指存入本账户的钱（有的银行叫“贷方发生额”）；只有一个带正负号的金额列时选“金额”。"),
                            this);
    hint->setWordWrap(true);
    form->addRow(hint);
    m_name = new QLineEdit(start.name, this);
    m_name->setObjectName(QStringLiteral("bankNameEdit"));
    m_name->setPlaceholderText(QStringLiteral("如：农业银行"));
    form->addRow(QStringLiteral("银行名称"), m_name);

    // Each line ties a BankMapping member to its box. A further column field needs only a line
    // here, since both filling and reading back go through the member pointer.
    const struct {
        QString BankMapping::*column;
        const char *objectName;
        QString caption;
    } rows[] = {
        {&BankMapping::date, "dateColumnBox", QStringLiteral("交易日期")},
        {&BankMapping::time, "timeColumnBox", QStringLiteral("交易时间")},
        {&BankMapping::credit, "creditColumnBox", QStringLiteral("收入")},
        {&BankMapping::amount, "amountColumnBox", QStringLiteral("金额（带正负号）")},
        {&BankMapping::reference, "referenceColumnBox", QStringLiteral("流水号")},
        {&BankMapping::payer, "payerColumnBox", QStringLiteral("对方户名")},
        {&BankMapping::remark, "remarkColumnBox", QStringLiteral("附言/摘要")},
    };
    for (const auto &row : rows) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(row.objectName));
        box->addItem(kNone);
        // Blank captions are left out, because an empty string in a BankMapping means that no
        // column was chosen.
        for (const QString &caption : header)
            if (!caption.isEmpty())
                box->addItem(caption);
        // An empty field, or a caption this header lacks, is not found (-1) and falls back to
        // index 0, the "none" entry.
        const int at = box->findText(start.*row.column);
        box->setCurrentIndex(at < 0 ? 0 : at);
        form->addRow(row.caption, box);
        m_columns.emplace_back(row.column, box);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("saveButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(480, sizeHint().height());
}

// Reads the boxes as they stand now, so it may be called after exec() has returned, as long as the
// dialog exists.
BankMapping BankMappingDialog::mapping() const
{
    BankMapping m{.name = m_name->text().trimmed()};
    for (const auto &[column, box] : m_columns)
        m.*column = box->currentIndex() == 0 ? QString() : box->currentText();
    return m;
}

} // namespace vendrel
