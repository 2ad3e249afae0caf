// The built-in treatment table: one row per conversion the launcher knows.
#include "shell/launcher.h"

namespace shell {

namespace {
// The texts most runners share, for conversion "X -> Y".
#define TEXTS(xy) {xy " cancelled by user", "Error running " xy, "Configuration error", "Error in opening files."}
}  // namespace

// Module files are named as the treatments know them; the module layer maps ".dll" to
// this system's shared objects.
const Treatment kTreatments[] = {
    // label, module, input extension, output suffix, runner, messages, results list extension
    {"Iges UG to Iges Catia ", nullptr, "igs", "-uc.igs", run_chain, TEXTS("Iges -> Iges"), nullptr},
    {"Catia to dxf ", "mirrowen.dll", "model", "-gd.dxf", run_dxf, TEXTS("Catia -> Dxf"), ".dxf"},
    {"Dwg to Iges Converter", "yestrel.dll", "dwg", "-di.igs", run_plain, TEXTS("Dwg -> Iges"), ".igs"},
    {"Catia 3D to Iges Converter", "gallimer.dll", "model", "-gi.igs", run_repere, TEXTS("Catia -> Iges"), nullptr},
    {"Surf Optimizer", "tolquin.dll", "igs", "-so.igs", run_plain,
     {"Surf Optimizer cancelled by user", "Error running Surf Optimizer", "Configuration error",
      "Error in opening files."},
     ".igs", KEEP_OUTPUT_ON_FAILURE},
    {"Iges to Set Converter", "ravisol.dll", "igs", "-is.set", nullptr, TEXTS("Iges -> Set"), nullptr},
    {"Iges to Unisurf Converter", "dunmere.dll", "igs", "-iu.uni", run_plain, TEXTS("Iges -> Unisurf"), ".uni"},
    {"Medusa to Iges Converter", "fallowe.dll", "she", ".igs", run_plain, TEXTS("Medusa -> Iges"), ".igs",
     QUIET_READ_FAILURE},
    {"Dxf to Iges Converter", "wendrik.dll", "dxf", "-di.igs", run_plain, TEXTS("Dxf -> Iges"), ".igs"},
    {"Catia 2D to Iges Converter", "planex.dll", "model", "-gi-2d.igs", run_planex, TEXTS("Catia -> Iges"), nullptr,
     CANCEL_IS_ONE | SAYS_WHY},
    {"Iges to Iges Adapter", "selmora.dll", "igs", "-ii.igs", run_plain, TEXTS("Iges -> Iges"), ".igs"},
    {"Iges to Catia Converter", "brannoc.dll", "igs", ".model", run_plain,
     {"Iges->Catia cancelled by user", "Error running Iges -> Catia", "The file is not a IGES  file", "Empty File"},
     ".model"},
    {"Set to Iges Converter", "orsolo.dll", "set", "-si.igs", run_plain, TEXTS("Set -> Iges"), ".igs"},
    {"Step to Step Adapter", "halvard.dll", "stp", "-stst.stp", run_plain, TEXTS("Step -> Step"), ".stp"},
    {"Unisurf to Iges Converter", "quenby.dll", "uni", "-ui.igs", run_plain, TEXTS("Unisurf -> Iges"), ".igs"},
    {"Vda to Iges Converter", "pirello.dll", "vda", "-vi.igs", run_plain,
     {"Vda -> Iges cancelled by user", "Error running Vda -> Iges", "The file is not a VDA  file", "Empty File"},
     ".igs"},
    {"Cadds to Iges Converter", "tamsin.dll", "_pd", "-cvi.igs", run_plain, TEXTS("Cadds -> Iges"), ".igs"},
    {"Iges to Dxf Converter", "korvel.dll", "igs", "-id.dxf", run_plain, TEXTS("Iges -> Dxf"), ".dxf"},
};
const int kTreatmentCount = static_cast<int>(sizeof kTreatments / sizeof kTreatments[0]);

}  // namespace shell
