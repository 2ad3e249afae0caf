// Loading an IGES file with Open CASCADE's reader: a receiving system nobody here wrote.
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_IGESModel.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_AsciiString.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "iges_checker.h"

namespace iges_checker {
namespace {

// The reader's own printing is not wanted in test output.
void silence() {
    static bool done = false;
    if (done) return;
    done = true;
    Handle(Message_Messenger) m = Message::DefaultMessenger();
    m->RemovePrinters(STANDARD_TYPE(Message_Printer));
}

// Appends one line for each fail in the list, such as "load (entity 3): ..." with `what` as the
// prefix; warnings are not copied, so a file that only draws warnings adds nothing. Fails are
// numbered from 1.
void collect(const Interface_CheckIterator &checks, std::vector<std::string> &out, const char *what) {
    for (checks.Start(); checks.More(); checks.Next()) {
        const Handle(Interface_Check) &check = checks.Value();
        for (Standard_Integer i = 1; i <= check->NbFails(); ++i)
            out.push_back(std::string(what) + " (entity " + std::to_string(checks.Number()) + "): " +
                          check->CFail(i));
    }
}

}  // namespace

std::vector<std::string> occt_fail_messages(const std::string &path) {
    silence();
    std::vector<std::string> out;
    try {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
            out.push_back("the reader could not read " + path);
            // A failed read may still have left checks in the model, so they follow the general
            // line and tell why.
            collect(reader.WS()->ModelCheckList(), out, "load");
            return out;
        }
        // Fails found at load do not stop the transfer; both sets of messages end up in `out`,
        // load first.
        collect(reader.WS()->ModelCheckList(), out, "load");
        reader.TransferRoots();
        collect(reader.WS()->TransferReader()->LastCheckList(), out, "transfer");
    } catch (const Standard_Failure &failure) {
        // `out` lives outside the try block, so messages gathered before the exception are still
        // returned.
        out.push_back(std::string("the reader failed: ") + failure.GetMessageString());
    }
    return out;
}

int occt_entity_count(const std::string &path) {
    silence();
    try {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return -1;
        // Counts the entities of the loaded model without transferring anything, so those that
        // give no shape count too.
        return reader.IGESModel()->NbEntities();
    } catch (const Standard_Failure &) {
        return -1;
    }
}

OcctShapes occt_shapes(const std::string &path) {
    silence();
    OcctShapes out;
    try {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
            out.shapes = -1;
            return out;
        }
        reader.TransferRoots();
        out.shapes = reader.NbShapes();
        if (out.shapes == 0) return out;
        Bnd_Box box;
        // OneShape gives the single shape, or a compound of them when there are several, so one
        // call covers them all.
        BRepBndLib::Add(reader.OneShape(), box);
        // Get throws on a void box, which the handler below would turn into -1 shapes; returning
        // here keeps the real count with `empty` still true.
        if (box.IsVoid()) return out;
        // Get widens each side by the box's gap, so it is zeroed first.
        box.SetGap(0.0);
        box.Get(out.x_min, out.y_min, out.z_min, out.x_max, out.y_max, out.z_max);
        out.empty = false;
    } catch (const Standard_Failure &) {
        out.shapes = -1;
    }
    return out;
}

}  // namespace iges_checker
