// Test-only text dump of the data-type model.
#pragma once
#include <string>
#include <vector>

// The model as text: every entry in name order with its definition number,
// place, flags and further places, then every definition once with kind,
// counts, members (name, type, line, access, parameters), users, bases with
// access, and derived classes. File places show the file name only.
std::string model_dump();

// Machine form for scripts: one line "R\t<name>\t<definition>\t<kind>\t<line>"
// per entry whose definition has a body of a tag kind, then one line
// "M\t<definition>\t<member name>\t<member type>" per member of those
// definitions, in member order, and "B\t<definition>\t<access>\t<base>" per
// base class, in base order.
std::string model_dump_records();

// Runs the engine with the words and returns the dump of the model as it
// stood after the last top-level file was parsed ("" when none was).
// The run's messages go to *messages when given.
std::string model_dump_after_run(const std::vector<std::string> &words,
                                 std::string *messages = nullptr,
                                 std::string (*dump)() = model_dump);
