#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// For the libraries that most runs never need (libcurl, FreeImage): opened
// at the first call that needs them instead of linked, since linking would
// load them and the dozens of libraries they bring at every start.

// One function of such a library: its exported name and the function
// pointer that receives its address.
class DynamicFunction
{
public:
    template <typename Function>
    DynamicFunction(const char *name, Function *&slot)
        : m_name(name),
          m_slot(&slot),
          m_assign([](void *target, void *address) {
              *static_cast<Function **>(target) = reinterpret_cast<Function *>(address);
          })
    {
    }

    const char *name() const { return m_name; }
    void assign(void *address) const { m_assign(m_slot, address); }

private:
    const char *m_name;
    void *m_slot;
    void (*m_assign)(void *target, void *address);
};

struct DynamicLibraryLoad
{
    QString file;        // the library that was opened; empty when none could be
    QString error;       // why none could be opened, in the dynamic loader's words
    QStringList missing; // the functions the opened library lacks
    bool loaded() const { return !file.isEmpty() && missing.isEmpty(); }
};

// Where the names that a library and the libraries it brings need are
// looked up first.
enum class SymbolLookup {
    // In the program and every library it has loaded, then in the opened
    // library's own: the usual order.
    ProgramFirst,
    // In the opened library and the libraries it brings, then in the
    // program's: for a C library that brings dozens of its own (libcurl),
    // whose thousands of names would otherwise each be looked for through
    // every library of the program first. Only for a library that expects
    // nothing of the program's own definitions. The usual order under the
    // address and thread sanitizers, which refuse it.
    LibraryFirst,
};

// Opens the first of files that the dynamic loader can open (a bare name is
// looked up as it does, and taken exactly as given) and fills every slot of
// functions from it. Only a library that has them all stays open, for the
// rest of the process: libcurl and its kind keep global state. Otherwise the
// library is closed again and every slot is left null.
DynamicLibraryLoad openDynamicLibrary(const QStringList &files, std::initializer_list<DynamicFunction> functions,
                                      SymbolLookup lookup = SymbolLookup::ProgramFirst);
