/*
 * Builds a fixed dialog of description, update link and OK button, stacked in one layout and owned
 * by the dialog through Qt's parent mechanism. The link label has two forms: a clickable anchor
 * when an address is set, otherwise the bare caption, disabled.
 */
#include "mainwindow/ui/aboutdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vendrel {

namespace {

const char *const kDescription =
    "Vendrel 有线电视收费管理\n\n"
    "为有线电视站收费室编写：管理用户资料，按月结转月租，收取现金和全年一次性缴费，"
    "打印收据和催收通知，按村统计总帐，列出各种清单并可导出为电子表格。\n\n"
    "数据每天自动备份，也可随时备份或导到软盘。";

} // namespace

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("软件说明"));

    auto *description = new QLabel(QString::fromUtf8(kDescription), this);
    description->setObjectName(QStringLiteral("aboutText"));
    description->setWordWrap(true);
    description->setMinimumWidth(360);

    const QString caption = QStringLiteral("软件更新 ");
    auto *link = new QLabel(this);
    link->setObjectName(QStringLiteral("updateLink"));
    if (kSoftwareUpdateAddress.isEmpty()) {
        link->setText(caption);
        link->setEnabled(false);
    } else {
        // The address is percent-encoded and the caption HTML-escaped, so a quote or angle bracket
        // in either cannot break the anchor markup.
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(QUrl(kSoftwareUpdateAddress).toString(QUrl::FullyEncoded), caption.toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        // Without this a click would only emit linkActivated, which nothing here is connected to.
        link->setOpenExternalLinks(true);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(link);
    layout->addWidget(buttons);
}

} // namespace vendrel
