// Reading QLog's CW shortcut profiles from its SQLite database through
// SQLite's own interface: opened read-only and immutable (nothing is ever
// created beside the logger's file, no lock is taken), every statement
// bounded in time and rows, and stopped by a signal the program is sent.
#include "loggerkeys.h"
#include "qlogdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

namespace loggerkeys {
namespace {

// What the progress handler needs to stop a statement.
struct Watch {
    QElapsedTimer clock;
    const QlogLimits *limits = nullptr;
    bool timedOut = false;
    bool interrupted = false;
};

extern "C" int onProgress(void *data)
{
    auto *watch = static_cast<Watch *>(data);
    if (watch->limits->interrupted && watch->limits->interrupted()) {
        watch->interrupted = true;
        return 1;
    }
    if (watch->clock.elapsed() > watch->limits->milliseconds) {
        watch->timedOut = true;
        return 1;
    }
    return 0;
}

class Database {
public:
    ~Database() { sqlite3_close_v2(m_db); }
    sqlite3 *m_db = nullptr;
};

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) { m_rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

QString columnText(sqlite3_stmt *stmt, int column, int maxLength)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text ? QString::fromUtf8(text, std::min(bytes, maxLength * 4)).left(maxLength) : QString();
}

// Why a statement stopped, in the operator's words.
QString failure(sqlite3 *db, const Watch &watch)
{
    if (watch.interrupted)
        return QStringLiteral("the read of QLog's database was interrupted");
    if (watch.timedOut)
        return QStringLiteral("the read of QLog's database took longer than %1 s and was stopped")
            .arg(watch.limits->milliseconds / 1000.0);
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return QStringLiteral("QLog's database is locked: close QLog and try again");
    return QStringLiteral("QLog's database cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

struct Profile {
    QString name;
    QList<LoggerKey> keys;
    bool selected = false;
};

// The profiles of QLog's CW shortcut table, each with its keys.
std::optional<QList<Profile>> readProfiles(const QString &path, QStringList *errors, const QlogLimits &limits)
{
    if (!isSqliteFile(path)) {
        errors->append(QFileInfo(path).isFile() && !QFileInfo(path).isReadable()
                           ? QStringLiteral("QLog's database cannot be read: permission denied")
                           : QStringLiteral("not an SQLite database, as QLog's is"));
        return std::nullopt;
    }
    // Bytes 18 and 19 of the header are 2 in a database in WAL mode: its
    // latest changes may still be in the -wal file beside it, which an
    // immutable read does not see.
    QFile header(path);
    if (!header.open(QIODevice::ReadOnly)) {
        errors->append(QStringLiteral("QLog's database cannot be read: %1").arg(header.errorString()));
        return std::nullopt;
    }
    const QByteArray head = header.read(100);
    header.close();
    const bool wal = head.size() >= 20 && head.at(18) == 2 && head.at(19) == 2;
    if (wal && QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        errors->append(QStringLiteral("QLog's database is in WAL mode and its -wal file holds changes not yet in the "
                                      "database (QLog is running, or did not close it): close QLog and try again"));
        return std::nullopt;
    }
    if (QFileInfo(path + QStringLiteral("-journal")).size() > 0) {
        errors->append(QStringLiteral("QLog's database is locked: it is being written (a -journal file is beside it); "
                                      "close QLog and try again"));
        return std::nullopt;
    }

    // Read-only and immutable: SQLite creates no -journal, -wal or -shm
    // file and takes no lock on the logger's file.
    QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    uri += "?mode=ro&immutable=1";
    Database db;
    if (sqlite3_open_v2(uri.constData(), &db.m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        errors->append(QStringLiteral("cannot open QLog's database: %1")
                           .arg(db.m_db ? QString::fromUtf8(sqlite3_errmsg(db.m_db)) : QStringLiteral("out of memory")));
        return std::nullopt;
    }
    Watch watch;
    watch.limits = &limits;
    watch.clock.start();
    sqlite3_progress_handler(db.m_db, 1000, onProgress, &watch);

    // The table must be a table: a view may compute rows without end.
    {
        Statement kind(db.m_db, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = 'cwshortcut_profiles'"));
        const int rc = kind.ok() ? sqlite3_step(kind.get()) : SQLITE_ERROR;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            errors->append(failure(db.m_db, watch));
            return std::nullopt;
        }
        if (rc == SQLITE_DONE) {
            errors->append(QStringLiteral("no QLog CW shortcut profiles here (no table cwshortcut_profiles)"));
            return std::nullopt;
        }
        const QString type = columnText(kind.get(), 0, 20);
        const QString sql = columnText(kind.get(), 1, 40).trimmed();
        if (type != QLatin1String("table") || sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            errors->append(QStringLiteral("cwshortcut_profiles in this database is a %1, not QLog's table")
                               .arg(type == QLatin1String("table") ? QStringLiteral("virtual table") : type));
            return std::nullopt;
        }
    }
    // The columns QLog's table has; "selected" only since QLog marks the
    // profile in use.
    QSet<QString> columns;
    {
        Statement info(db.m_db, QStringLiteral("SELECT name FROM pragma_table_info('cwshortcut_profiles')"));
        int rc = SQLITE_ERROR;
        while (info.ok() && (rc = sqlite3_step(info.get())) == SQLITE_ROW && columns.size() < 100)
            columns.insert(columnText(info.get(), 0, 64).toLower());
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            errors->append(failure(db.m_db, watch));
            return std::nullopt;
        }
    }
    QStringList wanted{QStringLiteral("profile_name")};
    for (int n = 1; n <= QlogKeyCount; ++n)
        wanted << QStringLiteral("f%1_macro").arg(n);
    for (const QString &column : wanted)
        if (!columns.contains(column)) {
            errors->append(QStringLiteral("no QLog CW shortcut profiles here (the table has no column %1)").arg(column));
            return std::nullopt;
        }
    const bool hasSelected = columns.contains(QStringLiteral("selected"));
    QStringList selectList{QStringLiteral("substr(profile_name, 1, %1)").arg(limits.maxMessage)};
    for (int n = 1; n <= QlogKeyCount; ++n)
        selectList << QStringLiteral("substr(f%1_macro, 1, %2)").arg(n).arg(limits.maxMessage);
    selectList << (hasSelected ? QStringLiteral("selected") : QStringLiteral("0"));
    Statement rows(db.m_db, QStringLiteral("SELECT %1 FROM cwshortcut_profiles LIMIT %2")
                                .arg(selectList.join(QStringLiteral(", ")))
                                .arg(limits.maxProfiles + 1));
    if (!rows.ok()) {
        errors->append(failure(db.m_db, watch));
        return std::nullopt;
    }
    QList<Profile> profiles;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (profiles.size() == limits.maxProfiles) {
            errors->append(QStringLiteral("QLog's database holds more than %1 CW shortcut profiles, more than QLog's own "
                                          "would; it is not read")
                               .arg(limits.maxProfiles));
            return std::nullopt;
        }
        Profile p;
        p.name = columnText(rows.get(), 0, limits.maxMessage);
        for (int n = 1; n <= QlogKeyCount; ++n)
            p.keys.append({QStringLiteral("F%1").arg(n), columnText(rows.get(), n, limits.maxMessage).trimmed(), QString()});
        p.selected = sqlite3_column_int(rows.get(), QlogKeyCount + 1) != 0;
        profiles << p;
    }
    if (rc != SQLITE_DONE) {
        errors->append(failure(db.m_db, watch));
        return std::nullopt;
    }
    if (profiles.isEmpty()) {
        errors->append(QStringLiteral("QLog's database holds no CW shortcut profile"));
        return std::nullopt;
    }
    return profiles;
}

}  // namespace

bool isSqliteFile(const QString &path)
{
    // Only a regular file is opened: a FIFO would block the open.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(SqliteHeader.size()) == SqliteHeader;
}

std::optional<QlogProfiles> qlogProfiles(const QString &path, QStringList *errors, const QlogLimits &limits)
{
    const std::optional<QList<Profile>> profiles = readProfiles(path, errors, limits);
    if (!profiles)
        return std::nullopt;
    QlogProfiles out;
    for (const Profile &p : *profiles) {
        out.names << p.name;
        if (p.selected && out.selected.isEmpty())
            out.selected = p.name;
    }
    return out;
}

std::optional<LoggerFile> readQlog(const QString &path, const QString &profile, QStringList *errors,
                                   const QlogLimits &limits)
{
    const std::optional<QList<Profile>> profiles = readProfiles(path, errors, limits);
    if (!profiles)
        return std::nullopt;
    QStringList names;
    const Profile *chosen = nullptr;
    for (const Profile &p : *profiles) {
        names << p.name;
        if (profile.isEmpty() ? (p.selected && !chosen) : p.name == profile)
            chosen = &p;
    }
    if (!chosen && profile.isEmpty() && profiles->size() == 1)
        chosen = &profiles->first();
    if (!chosen) {
        errors->append(profile.isEmpty()
                           ? QStringLiteral("QLog's database holds %1 CW shortcut profiles (%2) and marks none as in "
                                            "use: name one with --profile")
                                 .arg(profiles->size())
                                 .arg(names.join(QStringLiteral(", ")))
                           : QStringLiteral("QLog's database has no CW shortcut profile \"%1\" (it has %2)")
                                 .arg(profile, names.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    LoggerFile file;
    file.keys = chosen->keys;
    if (std::none_of(file.keys.begin(), file.keys.end(), [](const LoggerKey &k) { return !k.text.isEmpty(); })) {
        errors->append(QStringLiteral("QLog's CW shortcut profile \"%1\" holds no message").arg(chosen->name));
        return std::nullopt;
    }
    return file;
}

}  // namespace loggerkeys
