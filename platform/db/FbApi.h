#pragma once
// The Firebird client entry points, one master for the whole process.

#include <firebird/Interface.h>
#include <ibase.h>
#include <QString>

namespace pdv::db {

Firebird::IMaster *fbMaster();
Firebird::IUtil *fbUtil();
Firebird::IProvider *fbProvider();

// Status holder for one engine call; raises DbError with `context` on failure.
class FbStatus {
public:
    FbStatus();
    ~FbStatus();
    FbStatus(const FbStatus &) = delete;
    FbStatus &operator=(const FbStatus &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed() const { return (m_status->getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Throws DbError when the last call failed; clears the status otherwise.
    void check(const QString &context = {});
    // The same after a statement: `sql` goes with the error, not into its message.
    void checkSql(const QString &sql);
    void clear() { m_status->init(); }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

}
