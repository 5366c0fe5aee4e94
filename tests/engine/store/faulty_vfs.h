/*
 * Copies the default VFS, replaces its open function and registers the copy as the new default.
 * Open lets the base VFS open the real file, then gives SQLite a method table whose functions
 * forward to that file or return an error, depending on the mode. The mode is looked up through
 * the owner at the time of a write, truncate or shared-memory mapping, so Set also affects files
 * already open. Connections must be closed before the instance goes, because their files point
 * back to it.
 */
#pragma once
// An SQLite VFS over the default one that plays the failures of a real device on
// request: a full disk (writes and the shared-memory file refused), or a read-only
// folder (nothing opened for writing, nothing created). Installed as the default VFS
// while an instance lives, so code under test needs no hook of its own.

#include <sqlite3.h>

#include <cstring>

namespace engine::testing {

class FaultyVfs {
  public:
    enum class Mode { Healthy, DiskFull, ReadOnlyFolder };

    FaultyVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        // Entries not replaced below, such as xDelete and xAccess, stay the base VFS's own
        // functions.
        vfs_ = *base_;
        vfs_.zName = "faulty";
        // SQLite allocates this many bytes for a file, so it must cover our File and the base
        // VFS's file placed right behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.xOpen = &Open;
        vfs_.pAppData = this;
        // The 1 makes this the default, which a connection gets when it names no VFS.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering the base again makes it the default once more; unregistering alone does not
        // promise which VFS takes over.
        sqlite3_vfs_register(base_, 1);
    }
    // SQLite keeps the address of vfs_, and pAppData holds the address of this object, so a copy
    // would still lead back to the first one.
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    void Set(Mode m) { mode_ = m; }

  private:
    // Our file: its methods first, then the base VFS's file.
    struct File {
        // Must stay the first member: SQLite passes a pointer to head, and Of casts it back to the
        // whole File.
        sqlite3_file head;
        FaultyVfs* owner;
        sqlite3_io_methods methods;
        // One File past this is the first byte of the space reserved for the base VFS's file.
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* out, int flags,
                    int* outFlags) {
        auto* self = static_cast<FaultyVfs*>(vfs->pAppData);
        File* f = Of(out);
        // Leaves head.pMethods null until the open has worked. SQLite calls xClose even after a
        // failed open if that pointer is set.
        std::memset(f, 0, sizeof(File));
        if (self->mode_ == Mode::ReadOnlyFolder && (flags & SQLITE_OPEN_READWRITE)) {
            // What exists opens read-only, as the unix VFS does for a file it may not
            // write; nothing new can be made.
            if (flags & SQLITE_OPEN_CREATE) {
                int exists = 0;
                self->base_->xAccess(self->base_, name, SQLITE_ACCESS_EXISTS, &exists);
                // With the create flag, only a main database that already exists gets past this;
                // journal and WAL files are refused even if they exist.
                if (!exists || (flags & SQLITE_OPEN_MAIN_DB) == 0) return SQLITE_CANTOPEN;
            }
            // For example, READWRITE | CREATE | MAIN_DB (0x106) becomes READONLY | MAIN_DB
            // (0x101).
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        // The base gets its own VFS pointer, not ours, because its functions may rely on its own
        // pAppData.
        int rc = self->base_->xOpen(self->base_, name, f->real(), flags, outFlags);
        if (rc != SQLITE_OK || !f->real()->pMethods) return rc;
        f->owner = self;
        // The table is copied per file, since a base VFS may use different tables for different
        // files. Even methods that only forward need replacing: the base's functions expect the
        // base's file pointer, not ours.
        f->methods = *f->real()->pMethods;
        f->methods.xWrite = &Write;
        f->methods.xTruncate = &Truncate;
        f->methods.xClose = &Close;
        f->methods.xRead = &Read;
        f->methods.xSync = &Sync;
        f->methods.xFileSize = &FileSize;
        f->methods.xLock = &Lock;
        f->methods.xUnlock = &Unlock;
        f->methods.xCheckReservedLock = &CheckReservedLock;
        f->methods.xFileControl = &FileControl;
        f->methods.xSectorSize = &SectorSize;
        f->methods.xDeviceCharacteristics = &DeviceCharacteristics;
        // Shared-memory methods exist from version 2 and memory-mapped fetches from version 3. The
        // copied iVersion tells SQLite which ones it may call.
        if (f->methods.iVersion >= 2) {
            f->methods.xShmMap = &ShmMap;
            f->methods.xShmLock = &ShmLock;
            f->methods.xShmBarrier = &ShmBarrier;
            f->methods.xShmUnmap = &ShmUnmap;
        }
        if (f->methods.iVersion >= 3) {
            f->methods.xFetch = &Fetch;
            f->methods.xUnfetch = &Unfetch;
        }
        f->head.pMethods = &f->methods;
        return SQLITE_OK;
    }

    static sqlite3_file* R(sqlite3_file* f) { return Of(f)->real(); }
    static Mode M(sqlite3_file* f) { return Of(f)->owner->mode_; }

    static int Close(sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); }
    static int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
        return R(f)->pMethods->xRead(R(f), p, n, o);
    }
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // Returns before the real file is touched, so a refused write leaves no partial data.
        // Reads, syncs and locks still go through in this mode.
        if (M(f) == Mode::DiskFull) return SQLITE_FULL;
        if (M(f) == Mode::ReadOnlyFolder) return SQLITE_READONLY;
        return R(f)->pMethods->xWrite(R(f), p, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 n) {
        if (M(f) != Mode::Healthy) return SQLITE_IOERR_TRUNCATE;
        return R(f)->pMethods->xTruncate(R(f), n);
    }
    static int Sync(sqlite3_file* f, int flags) { return R(f)->pMethods->xSync(R(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* n) {
        return R(f)->pMethods->xFileSize(R(f), n);
    }
    static int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return R(f)->pMethods->xCheckReservedLock(R(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return R(f)->pMethods->xFileControl(R(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return R(f)->pMethods->xDeviceCharacteristics(R(f));
    }
    // A full disk cannot grow the shared-memory file: SQLite reports SHMSIZE.
    static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        if (M(f) == Mode::DiskFull) return SQLITE_IOERR_SHMSIZE;
        // This code tells SQLite that the shared memory cannot be set up for lack of write
        // permission, which it handles differently from an I/O error.
        if (M(f) == Mode::ReadOnlyFolder) return SQLITE_READONLY_CANTINIT;
        return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int o, int n, int flags) {
        return R(f)->pMethods->xShmLock(R(f), o, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
    static int ShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
    static int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return R(f)->pMethods->xFetch(R(f), o, n, p);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
        return R(f)->pMethods->xUnfetch(R(f), o, p);
    }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    // Starts healthy, so a test can build its database first and bring in the failure later.
    Mode mode_ = Mode::Healthy;
};

}  // namespace engine::testing
