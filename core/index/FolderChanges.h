#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

// Which files of the walked folders may have changed since a point in time, learnt from
// the kernel's change events instead of a look at every file's record: a rebuild after one
// save then looks at that file alone, not at the thousands beside it. Only folders on
// local file systems are watched; for any other file, after an overflow of the event
// queue, or when a folder was moved, replaced or removed, the answer is "may have
// changed", and the caller looks at the file itself. Safe on any thread.
namespace FolderChanges {

// Watches `folder` from now on, unless it is watched already as the folder with this
// device and inode. `links` are the names of its entries that are symbolic links, whose
// targets change unseen; `listed` says they were listed just now (else they are taken
// only when the watch begins). Called by the walk with each folder it lists.
void watch(const QString& folder, quint64 device, quint64 inode, const QStringList& links,
           bool listed);

// Takes in the events so far and returns the present point, later than every event taken
// and every folder watched before.
quint64 mark();

// True when the file `path` (a folder's path as it was watched, "/", and a name) has had no
// change since `since`, a point its folder was watched before.
bool unchangedSince(quint64 since, const QString& path);

}  // namespace FolderChanges
