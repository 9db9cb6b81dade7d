#pragma once
// The key-rebuild processes: each makes one pass over a data file's records in a small
// progress window ("Processing Records", with "Cancel"), building all the file's keys once
// as the pass starts. The records are read, never changed; the window closes by itself.
//
//     shell::start_procedure("builddate", 25000); // the administrative menu
//
// A failed build (a unique key meeting a duplicate) leaves the keys and records as they
// were and shows nothing. An empty file shows "No Records".

namespace halvorin::maintenance {

void builddate();     // the slots file, "dates.tps"
void buildsetup();    // the setups file, "RSetup.tps"
void buildresnames(); // the resources file, "resources.tps", passed in name order
void buildpeople();   // the people file, "people.tps"
void buildreasons();  // the reasons file, "reasons.tps"
void buildholiday();  // the holidays file, "HOLIDAY.TPS"

namespace rebuild_keys {
inline constexpr const char* title = "Processing Records";
inline constexpr const char* rebuilding = "Rebuilding Indexes...";
} // namespace rebuild_keys

} // namespace halvorin::maintenance
