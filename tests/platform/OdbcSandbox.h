#pragma once
// A system ODBC configuration of the test run's own. unixODBC reads ODBCSYSINI once per
// process, so every sandbox shares one folder, made at first use; each sandbox starts it
// afresh with the drivers asked for and no data sources.
#include <QString>

namespace tbtest {

class OdbcSandbox {
public:
    enum Drivers { SqliteDriver = 1, PostgresDriver = 2, BothDrivers = 3 };
    explicit OdbcSandbox(int drivers = BothDrivers);
    ~OdbcSandbox();
    OdbcSandbox(const OdbcSandbox&) = delete;
    OdbcSandbox& operator=(const OdbcSandbox&) = delete;

    // Points ODBCSYSINI and ODBCINI at the run's folder; the test main may call it first
    // thing, before any test reaches unixODBC. Returns the folder.
    static QString bind();

    // False when unixODBC was already bound to another folder before the first sandbox.
    bool ready() const { return m_ready; }
    QString folder() const;
    // The system odbc.ini as written on disk.
    QString odbcIni() const;
    // Replaces the system odbc.ini with this text.
    void writeOdbcIni(const QString& text) const;

private:
    bool m_ready = false;
};

} // namespace tbtest
