#pragma once

#include <QByteArray>
#include <QString>

// The full name of the logged-in account: the GECOS field of the password database up to
// its first comma (the rest holds room and telephone numbers), else empty.
namespace AccountName {

// The current user's full name; empty when the database has no entry or no name.
QString fullName();
// The name part of a GECOS field, decoded as UTF-8.
QString fromGecos(const QByteArray& gecos);

}  // namespace AccountName
