#include "gui/Pictures.h"

#include <QDir>
#include <QHash>
#include <QIcon>

#include "gui/PicturesDraw.h"

namespace gui {

namespace {

struct Entry {
    const char* theme;  // freedesktop icon name, or nullptr for a picture of our own
    OwnPicture own = OwnPicture::Tile;
};

// Subjects by module prefix: the prefix's bar, menu, window icon and dialog picture.
const QHash<QString, Entry>& stems() {
    static const QHash<QString, Entry> map = {
        // Main bar and its menu entries.
        {"FOR", {"x-office-address-book"}},
        {"FRR", {"x-office-address-book"}},
        {"SFOR", {"x-office-document"}},
        {"RFOR", {"x-office-spreadsheet-template"}},
        {"MFOR", {"x-office-spreadsheet"}},
        {"CLI", {"system-users"}},
        {"CLL", {"system-users"}},
        {"SCLI", {"x-office-document"}},
        {"RCLI", {"x-office-spreadsheet-template"}},
        {"MCLI", {"x-office-spreadsheet"}},
        {"ART", {"package-x-generic"}},
        {"SIT", {"x-office-spreadsheet"}},
        {"CAR", {"go-down"}},
        {"MCAR", {"go-down"}},
        {"SCA", {"go-up"}},
        {"MSCA", {"go-up"}},
        {"SFAT", {"x-office-document"}},
        {"FAT", {"x-office-document"}},
        {"RAC", {"document-print"}},
        {"RUB", {"call-start"}},
        // Vouchers.
        {"BUO", {"mail-attachment"}},
        {"MBUO", {"mail-send"}},
        {"DBUO", {"mail-mark-unread"}},
        {"IBUO", {"mail-mark-read"}},
        {"SBUO", {"mail-read"}},
        // Documents.
        {"NOT", {"document-revert"}},
        {"SNOT", {"document-revert"}},
        {"DAS", {"document-send"}},
        {"DTA", {"document-send"}},
        {"SDTA", {"document-send"}},
        {"EMI", {"view-sort-ascending"}},
        {"IVA", {"accessories-calculator"}},
        {"RVA", {"x-office-spreadsheet"}},
        {"RIE", {"x-office-spreadsheet"}},
        {"ANA", {"x-office-presentation"}},
        {"EXP", {"document-save-as"}},
        {"ELEPN", {"document-print-preview"}},
        {"PAG", {"appointment-new"}},
        {"SCAD", {"appointment-soon"}},
        {"CSCA", {"appointment-soon"}},
        {"FSCA", {"appointment-soon"}},
        {"CSDE", {"appointment-soon"}},
        // Warehouse.
        {"GIA", {"x-package-repository"}},
        {"RIM", {"x-package-repository"}},
        {"RES", {"x-package-repository"}},
        {"INV", {"x-package-repository"}},
        {"RET", {"view-refresh"}},
        {"ETI", {"document-print"}},
        {"RGS", {"format-justify-fill"}},
        {"MOV", {"format-justify-fill"}},
        // Registers by customs layout.
        {"MOP", {"accessories-dictionary"}},
        {"MDA", {"accessories-dictionary"}},
        {"MDC", {"accessories-dictionary"}},
        {"UDA", {"accessories-dictionary"}},
        {"ACC", {"accessories-dictionary"}},
        {"VID", {"emblem-default"}},
        // Customs tables.
        {"ENE", {"ac-adapter"}},
        {"CCA", {"list-add"}},
        {"CSC", {"list-remove"}},
        {"TDC", {"x-office-document-template"}},
        {"NAZ", {"web-browser"}},
        {"UFF", {"network-workgroup"}},
        {"PRD", {"x-office-calendar"}},
        {"TRB", {"accessories-calculator"}},
        {"POS", {"emblem-documents"}},
        {"TRC", {"text-x-script"}},
        {"ERR", {"dialog-warning"}},
        // Transport tables and places.
        {"ABN", {"package-x-generic"}},
        {"CND", {"avatar-default"}},
        {"CTR", {"format-justify-left"}},
        {"PRT", {"mark-location"}},
        {"VET", {"go-jump"}},
        {"XCOMU", {"mark-location"}},
        {"SELE", {"edit-find"}},
        // Telematic service.
        {"TRK", {"network-transmit"}},
        {"STO", {"document-open-recent"}},
        {"EDI", {"network-server"}},
        {"FIR", {"security-high"}},
        {"DAA", {"mail-read"}},
        {"RAP", {"mail-read"}},
        {"DNS", {"contact-new"}},
        {"DRR", {"contact-new"}},
        // Program, operators and archives.
        {"OPE", {"user-info"}},
        {"CFG", {"preferences-system"}},
        {"XCNFG", {"preferences-system"}},
        {"CGE", {"x-office-calendar"}},
        {"SLG", {"folder-open"}},
        {"XINDX", {"system-run"}},
        {"XPSWD", {"dialog-password"}},
        {"PDF", {"help-contents"}},
        {"XHELP", {"help-browser"}},
        {"XINFO", {"help-about"}},
        // List screens.
        {"XBINS", {"document-new"}},
        {"XBMOD", {"accessories-text-editor"}},
        {"XBCAN", {"edit-delete"}},
        {"XBVIS", {"document-properties"}},
        {"XBANT", {"document-print-preview"}},
        {"XBSTA", {"document-print"}},
        {"XBSRC", {"edit-find"}},
        {"XBFLT", {"system-search"}},
        {"XBEXP", {"x-office-spreadsheet"}},
        {"XBSEL", {"go-jump"}},
        {"XBEND", {"application-exit"}},
        // Window menu.
        {"XWCHI", {"window-close"}},
        {"XWPRO", {"go-next"}},
        {"XWDIS", {nullptr, OwnPicture::ArrangeIcons}},
        {"XWORZ", {nullptr, OwnPicture::TileHorizontal}},
        {"XWVRT", {nullptr, OwnPicture::TileVertical}},
        {"XWSOV", {nullptr, OwnPicture::Cascade}},
        {"XWRID", {nullptr, OwnPicture::Minimise}},
    };
    return map;
}

// Names taken as they are: the preview, the bar's docking menu, the program's own pictures.
const QHash<QString, Entry>& exact() {
    static const QHash<QString, Entry> map = {
        {"FW_BTOP", {"go-first"}},
        {"FW_MTOP", {"go-first"}},
        {"FW_BPREV", {"go-previous"}},
        {"FW_MPREV", {"go-previous"}},
        {"FW_BNEXT", {"go-next"}},
        {"FW_MNEXT", {"go-next"}},
        {"FW_BBOTTOM", {"go-last"}},
        {"FW_MBOTTOM", {"go-last"}},
        {"FW_BZOOM", {"zoom-in"}},
        {"FW_MZOOM", {"zoom-in"}},
        {"FW_LENTE", {"zoom-in"}},
        {"FW_BPAG1", {"zoom-original"}},
        {"FW_MPAG1", {"zoom-original"}},
        {"FW_BPAG2", {nullptr, OwnPicture::TwoPages}},
        {"FW_MPAG2", {nullptr, OwnPicture::TwoPages}},
        {"FW_BSETSTA", {"document-page-setup"}},
        {"FW_MSETSTA", {"document-page-setup"}},
        {"FW_BSTAMPA", {"document-print"}},
        {"FW_MSTAMPA", {"document-print"}},
        {"FW_REPORT", {"document-print"}},
        {"FW_BEMAIL", {"mail-send"}},
        {"FW_MEMAIL", {"mail-send"}},
        {"FW_EMAIL", {"mail-send"}},
        {"FW_BEXCEL", {"x-office-spreadsheet"}},
        {"FW_MEXCEL", {"x-office-spreadsheet"}},
        {"FW_BOCALC", {"x-office-spreadsheet-template"}},
        {"FW_BWORD", {"x-office-document"}},
        {"FW_MWORD", {"x-office-document"}},
        {"FW_BCHIUDI", {"application-exit"}},
        {"FW_MCHIUDI", {"application-exit"}},
        {"FW_XBBTOP", {nullptr, OwnPicture::DockTop}},
        {"FW_XBBSIN", {nullptr, OwnPicture::DockLeft}},
        {"FW_XBBDES", {nullptr, OwnPicture::DockRight}},
        {"FW_XBBDOW", {nullptr, OwnPicture::DockBottom}},
        {"FW_XBBFLT", {nullptr, OwnPicture::DockFloat}},
        {"HAND", {nullptr, OwnPicture::Tile}},
        {"AAAICONA", {nullptr, OwnPicture::ProgramIcon}},
        {"SYSLOGO", {nullptr, OwnPicture::Logo}},
        {"LOGIN", {"system-lock-screen"}},
        // The printer beside the buttons of the line editor and the layout editor.
        {"NUMCOPIE", {"document-print"}},
    };
    return map;
}

const char* const kEndings[] = {"_BAR", "_MENU", "_MEN", "_ICO", "_GET"};

// The prefix of a module picture name: "FOR_BAR" → "FOR", "ART_ICO" → "ART".
QString stemOf(const QString& name) {
    for (const char* ending : kEndings) {
        const QString e = QString::fromLatin1(ending);
        if (name.size() > e.size() && name.endsWith(e)) {
            QString stem = name.left(name.size() - e.size());
            while (stem.endsWith(u'_')) stem.chop(1);
            return stem;
        }
    }
    return {};
}

const Entry* lookup(const QString& resourceName) {
    const QString name = resourceName.trimmed().toUpper();
    if (auto it = exact().find(name); it != exact().end()) return &it.value();
    const QString stem = stemOf(name);
    if (auto it = stems().find(stem); it != stems().end()) return &it.value();
    return nullptr;
}

QColor tileColour(const QString& stem) {
    return QColor::fromHsv(int(qHash(stem) % 360), 120, 170);
}

QPixmap ownPicture(const QString& resourceName, const Entry* e, const QSize& size) {
    if (!e) return drawOwnPicture(OwnPicture::Neutral, size);
    QString stem = stemOf(resourceName.trimmed().toUpper());
    if (stem.isEmpty()) stem = resourceName.trimmed().toUpper();
    return drawOwnPicture(e->own, size, stem.left(3), tileColour(stem));
}

}  // namespace

void setupIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& p :
         {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
        if (!paths.contains(p) && QDir(p).exists()) paths << p;
    QIcon::setThemeSearchPaths(paths);
    // Without a desktop session Qt knows no theme; the one the setup installs is used then,
    // and also fills in names the desktop's own theme lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

bool hasPicture(const QString& resourceName) {
    return lookup(resourceName) != nullptr;
}

QString themeIconName(const QString& resourceName) {
    const Entry* e = lookup(resourceName);
    return e && e->theme ? QString::fromLatin1(e->theme) : QString();
}

QStringList themeIconNames() {
    QStringList out;
    for (const auto* map : {&stems(), &exact()})
        for (const auto& e : *map)
            if (e.theme && !out.contains(QLatin1String(e.theme)))
                out << QString::fromLatin1(e.theme);
    return out;
}

QPixmap picture(const QString& resourceName, const QSize& size) {
    const QSize sz = size.isValid() && !size.isEmpty() ? size : QSize(32, 32);
    const Entry* e = lookup(resourceName);
    if (e && e->theme) {
        setupIconTheme();
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(e->theme));
        if (!themed.isNull()) {
            const QPixmap pm = themed.pixmap(sz);
            if (!pm.isNull())
                return pm.size() == sz
                           ? pm
                           : pm.scaled(sz, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return ownPicture(resourceName, e, sz);
}

QIcon icon(const QString& resourceName) {
    const Entry* e = lookup(resourceName);
    if (e && e->theme) {
        setupIconTheme();
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(e->theme));
        if (!themed.isNull()) return themed;
    }
    QIcon out;
    for (int s : {16, 24, 32, 48, 64}) out.addPixmap(ownPicture(resourceName, e, QSize(s, s)));
    return out;
}

QCursor cursor(const QString& resourceName) {
    const QString name = resourceName.trimmed().toUpper();
    if (name == QLatin1String("HAND")) return QCursor(Qt::PointingHandCursor);
    if (hasPicture(name)) return QCursor(picture(name, QSize(32, 32)), 12, 12);
    return QCursor(Qt::ArrowCursor);
}

}  // namespace gui
