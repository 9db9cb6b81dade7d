#pragma once
// The record-maintenance procedures by name, for the menus that start them.

namespace halvorin::maintenance {

// Registers "BrowsePeople", "UpdatePeople", "BrowseReasons", "UpdateKeywords",
// "updateresources" and "updresfile" with the shell's procedure registry.
void register_procedures();

} // namespace halvorin::maintenance
