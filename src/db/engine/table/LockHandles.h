#pragma once
// The locks a session holds on a table, in one place: their states, what
// moves between them, and who owns each. Every lock an operation holds is a
// move-only handle that the operation owns and that gives the lock back
// when it goes, on every path:
//
//   kind          where                         handle
//   table read    one byte of the table's       TTableReadLock
//                 region in the lock file
//   table write   the whole region (and the     TTableWriteLock
//                 transaction byte outside a
//                 transaction)
//   record        the record's byte in the      TRecordLock
//                 data file
//   transaction   the table object's deferred   TTableTransaction
//                 writes and unlocks
//
// States of the lock-file entry (TDataTableLocks::LockStates) for one
// session, and the moves between them:
//
//   none  --TTableReadLock-->   read    a handle that finds any state but
//                                       none takes nothing and owns nothing
//   read  --Release-->          none    only by the handle that took it (its
//                                       generation tells its own lock from
//                                       a later one)
//   none, read
//         --TTableWriteLock-->  write   a read lock is given up first (its
//                                       handle then owns nothing); a hot
//                                       journal is played back under it
//   write --Release-->          none    the journal committed first; the
//                                       write lock goes last of an
//                                       operation's locks
//   write --TTableReadLock-->   write   nothing taken: the write lock covers
//                                       every reader's byte
//
// Record locks are independent of these states. Taking one takes a read
// lock for that moment (TDataTable::TryRecordLock's handle) unless strict
// change detection holds one already. Inside a transaction an unlock is
// deferred: the record stays locked to others until the transaction ends.
//
// Which operation holds what:
//   - a cursor's reading and positioning: the read lock, owned by the
//     outermost TDataCursor::TReadLockScope, taken when the operation first
//     reaches the tree or misses the record cache;
//   - an export: the read lock per batch (TableExportBatch.cpp);
//   - a BLOB load: the read lock while the value is read;
//   - an insert, change or deletion: the write lock and the record lock of
//     the slot, released record first;
//   - an edit begun by GetCurrentRecord(LockIt): the record lock, kept by
//     the cursor until the change, deletion, CancelRecord or close;
//   - a repair: the write lock for the whole run;
//   - the journal played back at open or on finding it hot: the entry's
//     write lock only.
// The user table lock, semaphores and the cursor's public LockRecord belong
// to the table object: held until unlocked, or until it closes its files.

#include "db/engine/table/RecordLock.h"
#include "db/engine/table/TableReadLock.h"
#include "db/engine/table/TableTransaction.h"
#include "db/engine/table/TableWriteLock.h"
