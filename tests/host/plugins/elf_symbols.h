// The dynamic symbols of built libraries, read from their ELF dynamic symbol tables, for the tests of what plug-in
// libraries export and import.
#pragma once
#include <set>
#include <string>
#include <vector>

enum class SymbolSide
{
  Defined,  // global and weak symbols the library gives
  Imported, // symbols the library takes from others
};

// The mangled names of one side of a 64-bit ELF file's dynamic symbol table; FALSE with the reason when the file
// cannot be read as one.
bool DynamicSymbols(const std::string& path, SymbolSide side, std::set<std::string>& names, std::string& error);

// Every ".so" file in folder and its sub-folders.
void FindSharedObjects(const std::string& folder, std::vector<std::string>& found);
