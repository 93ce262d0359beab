#pragma once
// TRestructureMarker: the file `<table>.swp` that a restructure of a table
// keeps while it runs, so that the next process to open the table finishes
// or abandons what a killed restructure left:
//  - while the new table is being filled (phase Filling), its temporary
//    files are all there is to clean up: the next open deletes them;
//  - once the new table is complete and on the disk (phase Installing), the
//    swap of the files is carried forward: each kind of file (data, index,
//    BLOB) whose new file still lies under the temporary name has the old
//    one moved aside and the new one moved in, and a kind only the old
//    table had is moved aside. Every state in between opens as the new
//    table once the next open has done this; the old files stay as the
//    backups, or are deleted without them.
// The restructuring process holds the marker open exclusively, so a process
// that finds it cannot take it knows the restructure is alive and leaves
// it alone (the table is in use: 11013).
//
// Marker layout (little-endian):
//   0  u32  magic 0x50575343 ("CSWP")
//   4  u8   phase (0 filling, 1 installing)
//   5  u8   backups kept (1) or not (0)
//   6  u8   kinds the new table has (bit 0 data, 1 index, 2 BLOB)
//   7  u8   kinds the old table has
//   8  short string (u8 length, bytes) temporary table's name
//   .. short string: the name the old files go to
//   .. u32  CRC-32 of every byte before it

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cairn {

class TDataDirectory;
class TEngineFile;

struct TRestructurePlan {
    bool Installing = false;
    bool KeepBackup = false;
    std::uint8_t NewKinds = 0;
    std::uint8_t OldKinds = 0;
    std::string TempName;
    std::string AsideName;
};

class TRestructureMarker {
public:
    // Creates the marker of `TableName` in phase Filling, held exclusively.
    TRestructureMarker(TDataDirectory& Directory, const std::string& TableName);
    // Deletes the marker, unless a swap began and did not finish: then the
    // next open carries it forward.
    ~TRestructureMarker();
    TRestructureMarker(const TRestructureMarker&) = delete;
    TRestructureMarker& operator=(const TRestructureMarker&) = delete;

    // The temporary table's name, written before its files are created.
    void SetTempName(const std::string& TempName);
    // The new table is complete and on the disk: from now on the swap is
    // carried forward. Kinds as in the layout.
    void StartInstalling(bool KeepBackup, const std::string& AsideName, std::uint8_t NewKinds, std::uint8_t OldKinds);
    void FinishInstalling() { FFinished = true; }
    // A swap that failed in this process was undone: the new table is only
    // a temporary one again.
    void BackToFilling();
    const TRestructurePlan& Plan() const { return FPlan; }

private:
    void Write();

    std::unique_ptr<TEngineFile> FFile;
    TRestructurePlan FPlan;
    bool FFinished = false;
};

// The renames of the swap that are not done yet (see above). Raises the
// rename's error.
void CarryOutSwap(TDataDirectory& Directory, const std::string& TableName, const TRestructurePlan& Plan);

// Puts the old files back in place after a swap failed part-way; false
// when a rename failed (the next open then carries the swap forward).
bool UndoSwap(TDataDirectory& Directory, const std::string& TableName, const TRestructurePlan& Plan) noexcept;

// Finishes or abandons a restructure of `TableName` whose process is gone;
// nothing when there is no marker. Raises 11013 while its process runs.
void FinishInterruptedRestructure(TDataDirectory& Directory, const std::string& TableName);

}  // namespace cairn
