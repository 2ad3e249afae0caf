// The fixture of the curve conversion tests: a fresh pool, the default settings as the
// current record, a private error log; and small readers of converted records.
#pragma once
#include "fixtures/test_env.h"
#include "geometry/convert_curves.h"
#include "geometry/curve_eval.h"
#include "settings/settings.h"
#include "support/files.h"
#include "toolkit_fixtures.h"

#include <string>
#include <vector>

namespace convert_test {

using namespace toolkit_test;

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        pool_reset();
        settings_ = settings_create();
        open_error_log("log.txt");
    }
    void TearDown() override {
        close_error_log();
        settings_set_current(nullptr);
        pool_release_all();
    }
    std::string take_log() {
        close_error_log();
        std::string text = test_env::read_file("log.txt");
        open_error_log("log.txt");
        return text;
    }

    test_env::TempDir dir_;
    Settings *settings_ = nullptr;
};

inline std::vector<double> knots_of(const RationalBSplineCurveWithKnots *c) {
    return std::vector<double>(c->knots, c->knots + c->knot_count);
}
inline std::vector<int> multiplicities_of(const RationalBSplineCurveWithKnots *c) {
    return std::vector<int>(c->knot_multiplicities, c->knot_multiplicities + c->knot_count);
}

inline CartesianPoint at(const EntityRef *curve, double t) {
    CartesianPoint p = {};
    p.dimension = 3;
    evaluate_curve(curve, t, &p);
    return p;
}

inline double gap(const CartesianPoint &a, const CartesianPoint &b) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += (a.coordinates[k] - b.coordinates[k]) * (a.coordinates[k] - b.coordinates[k]);
    return std::sqrt(s);
}

// The unit quarter circle from (1, 0) to (0, 1) as a rational quadratic.
inline EntityRef *quarter_circle() {
    double w = std::sqrt(0.5);
    return rational_with_knots(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1}, {3, 3}, {1, w, 1});
}

}  // namespace convert_test
