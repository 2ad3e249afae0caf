// The reading side of the preview: an IGES model loaded by Open CASCADE turned into a
// Scene. reader.cpp holds the drawing, views, groups and styles; reader_curves.cpp the
// curves; reader_annotations.cpp notes, leaders, dimensions and sectioned areas.
#pragma once
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <Standard_Handle.hxx>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "preview/scene.h"

class IGESDimen_GeneralNote;
class Interface_GeneralLib;
class gp_GTrsf;
class IGESDimen_LeaderArrow;
class IGESDimen_WitnessLine;

namespace preview {

// Reads `path` into `scene`, keeping at most `max_points` points, without the geometry
// profile's copies when `skip_copies` (RenderOptions). False with the reason when the file
// cannot be read at all.
bool read_scene(const std::string &path, long max_points, bool skip_copies, Scene *scene, std::string *error);

constexpr int MAX_DEPTH = 48;

// Where an entity is being drawn: the map to the sheet, the inherited style and clip.
struct Place {
    Xf xf;           // the parent's definition space to the sheet
    Style style;     // inherited where the entity's own directory fields say nothing
    int clip = -1;
    int depth = 0;
    // How far the view that places the entity turns it, taken off the notes' directions: the
    // converter writes a note's rotation as its angle on the sheet, the view's turn included,
    // and marks such a view with a property of its turn (406 form 6004).
    double note_turn = 0;
};

class Reader {
public:
    Reader(const Handle(IGESData_IGESModel) &model, const Interface_GeneralLib &lib, long max_points, bool skip_copies,
           Scene &scene);
    void read();

    // Draws one entity (and what it holds) at `place`; false when its type is not drawn.
    bool draw(const Handle(IGESData_IGESEntity) &entity, const Place &place);

    // ---- used by the entity families ----
    // The entity's own map composed after the place's, and its style.
    Place enter(const Handle(IGESData_IGESEntity) &entity, const Place &place);
    void add_path(std::vector<Pt> points, const Place &place, int type, bool closed = false, bool filled = false);
    void add_text(const std::string &text, Pt origin, Pt across, Pt up, const Place &place);
    void not_drawn(const Handle(IGESData_IGESEntity) &entity, const char *reason);
    // False (and reported) for an entity the reader could not read whole: its data may be
    // missing, and Open CASCADE's accessors do not check for that.
    bool readable(const Handle(IGESData_IGESEntity) &entity);
    bool safe_to_read(const Handle(IGESData_IGESEntity) &entity) const;  // the same, without a report
    // Takes n points from the picture's budget; false (reported once) when it is spent.
    bool take_points(long n);
    long points_left() const { return points_left_; }
    // The points of a curve entity in its parent's definition space (its own matrix applied),
    // to be mapped by `place.xf`; false when the entity is not a curve this reader knows.
    bool curve_points(const Handle(IGESData_IGESEntity) &curve, std::vector<std::array<double, 3>> *points, int depth);
    // Number of segments for an arc of `radius` and `sweep` radians drawn at `place`.
    int arc_segments(double radius, double sweep, const Place &place) const;

    // Families (return false when the entity is not of theirs).
    bool draw_curve(const Handle(IGESData_IGESEntity) &entity, const Place &place);
    bool draw_annotation(const Handle(IGESData_IGESEntity) &entity, const Place &place);

    void draw_note(const Handle(IGESDimen_GeneralNote) &note, const Place &place);
    void draw_leader(const Handle(IGESDimen_LeaderArrow) &leader, const Place &place, const double *arc_centre = nullptr);
    void draw_witness(const Handle(IGESDimen_WitnessLine) &witness, const Place &place);

    Scene &scene;
    Sheet *sheet = nullptr;
    double default_width = 0.25;  // sheet units
    double curve_scale = 1.0;     // how much curve_points' output grows on the sheet

private:
    Style style_of(const Handle(IGESData_IGESEntity) &entity, const Style &inherited);
    void draw_drawing(const Handle(IGESData_IGESEntity) &drawing, int sheet_index);
    void draw_top_level();
    bool draw_group(const Handle(IGESData_IGESEntity) &entity, const Place &place);

    Handle(IGESData_IGESModel) model_;
    const Interface_GeneralLib &lib_;  // the IGES protocol's modules: what each entity refers to
    double max_weight_ = 0;
    int weight_grad_ = 0;
    long budget_ = 0;  // entity visits left before the picture stops growing
    bool budget_reported_ = false;
    long points_left_ = 0;  // path points and texts the picture may still take
    bool points_reported_ = false;
    int current_type_ = 0, current_form_ = 0;  // the top-level entity being drawn
    bool skip_copies_ = false;  // the geometry profile's copies are not drawn
    std::map<const Standard_Transient *, int> patterns_;  // 304 definition -> Style::dash
};

// Open CASCADE's location of an entity, and a general transformation, as an Xf.
Xf xf_of_gtrsf(const gp_GTrsf &t);
Xf xf_of_location(const Handle(IGESData_IGESEntity) &entity);


}  // namespace preview
