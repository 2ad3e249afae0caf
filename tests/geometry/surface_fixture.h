// The fixture of the surface conversion tests: a fresh pool, the default settings, a private
// error log, the pool checked whole at the end of a test; builders of B-spline surfaces and an
// evaluator of kind-236 records for closed-form checks.
#pragma once
#include "fixtures/test_env.h"
#include "geometry/curve_eval.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/pool.h"
#include "toolkit_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace surface_test {

using namespace toolkit_test;

// Sets up the state that surface conversion tests share and gives them ways to build inputs and
// check results. SetUp makes a fresh pool and current settings and opens the log; TearDown undoes
// this, giving back the settings before the pool is released. The builders turn a point function
// and knot lists into records through fill_common, and surface_point evaluates a result directly
// so that it can be compared with a closed form. The pool, the current settings and the log are
// global, so a test must leave them to TearDown.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        pool_reset();
        settings_ = settings_create();
        ASSERT_NE(settings_, nullptr);
        settings_set_current(settings_);
        open_error_log("log.txt");
    }
    void TearDown() override {
        geometry_fail_allocation_after(-1);
        close_error_log();
        settings_set_current(nullptr);
        // Null here when pool_is_whole has already freed the settings, or when SetUp failed to
        // create them; TearDown still runs after a fatal failure in SetUp.
        if (settings_) settings_free(settings_);
        pool_release_all();
    }
    // Every block has come back once the settings are gone too.
    ::testing::AssertionResult pool_is_whole() {
        // The settings stop being current before they are freed, and the member is nulled so that
        // TearDown does not free them twice. Call this last in a test, since no current settings
        // remain afterwards.
        settings_set_current(nullptr);
        settings_free(settings_);
        settings_ = nullptr;
        PoolStats s = pool_stats();
        if (!s.consistent) return ::testing::AssertionFailure() << "free list inconsistent";
        if (s.free_units != s.system_units)
            return ::testing::AssertionFailure() << (s.system_units - s.free_units) << " units still allocated";
        return ::testing::AssertionSuccess();
    }
    std::string take_log() {
        // The log is closed before it is read and opened again under the same name, so a test can
        // go on logging after the call.
        close_error_log();
        std::string text = test_env::read_file("log.txt");
        open_error_log("log.txt");
        return text;
    }

    test_env::TempDir dir_;
    Settings *settings_ = nullptr;
};

using Net = std::function<Xyz(int i, int j)>;

// Fills a common part: degrees, counts and new points net[i][j] = f(i, j).
inline void fill_common(BSplineSurfaceCommon &c, int du, int dv, int nu, int nv, const Net &f) {
    c.u_degree = du;
    c.v_degree = dv;
    c.u_count = nu;
    c.v_count = nv;
    c.control_points = new_point_net(nu, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            Xyz p = f(i, j);
            c.control_points[i][j] = point(p.x, p.y, p.z);
        }
}

// Sets only the common part on top of what the constructor gives; no knots are filled in here.
inline BSplineSurface *implied_surface(int du, int dv, int nu, int nv, const Net &f) {
    BSplineSurface *s = new_b_spline_surface();
    fill_common(s->common, du, dv, nu, nv, f);
    return s;
}

// Knots are passed as distinct values with a multiplicity for each, so um must be as long as uk,
// and vm as long as vk. The multiplicities of a direction should add up to count + degree + 1:
// degree 2 with 4 points needs 7, such as {0, 1, 2} with {3, 1, 3}. Neither rule is checked here.
inline BSplineSurfaceWithKnots *knots_surface(int du, int dv, int nu, int nv, const Net &f, std::vector<double> uk,
                                              std::vector<int> um, std::vector<double> vk, std::vector<int> vm) {
    BSplineSurfaceWithKnots *s = new_b_spline_surface_with_knots();
    fill_common(s->common, du, dv, nu, nv, f);
    s->u_knot_count = static_cast<int>(uk.size());
    s->v_knot_count = static_cast<int>(vk.size());
    s->u_knots = geometry_array<double>(s->u_knot_count);
    s->v_knots = geometry_array<double>(s->v_knot_count);
    s->u_multiplicities = geometry_array<int>(s->u_knot_count);
    s->v_multiplicities = geometry_array<int>(s->v_knot_count);
    for (int i = 0; i < s->u_knot_count; ++i) {
        s->u_knots[i] = uk[i];
        s->u_multiplicities[i] = um[i];
    }
    for (int i = 0; i < s->v_knot_count; ++i) {
        s->v_knots[i] = vk[i];
        s->v_multiplicities[i] = vm[i];
    }
    return s;
}

// These four copy the stored arrays into vectors, so that a test can compare them with ==
// whichever record type holds them. Knots stay distinct, not repeated.
template <class S>
std::vector<double> u_knots_of(const S *s) { return std::vector<double>(s->u_knots, s->u_knots + s->u_knot_count); }
template <class S>
std::vector<int> u_mults_of(const S *s) { return std::vector<int>(s->u_multiplicities, s->u_multiplicities + s->u_knot_count); }
template <class S>
std::vector<double> v_knots_of(const S *s) { return std::vector<double>(s->v_knots, s->v_knots + s->v_knot_count); }
template <class S>
std::vector<int> v_mults_of(const S *s) { return std::vector<int>(s->v_multiplicities, s->v_multiplicities + s->v_knot_count); }

// Repeats each knot by its multiplicity: {0, 1} with {2, 2} gives 0, 0, 1, 1, the flat form passed
// to bspline_basis.
inline std::vector<double> expanded(const double *knots, const int *mults, int count) {
    std::vector<double> out;
    for (int j = 0; j < count; ++j)
        for (int r = 0; r < mults[j]; ++r) out.push_back(knots[j]);
    return out;
}

// The point of a kind-236 record at (u, v), straight from the definition.
inline std::array<double, 3> surface_point(const RationalBSplineSurfaceWithKnots *s, double u, double v) {
    const BSplineSurfaceCommon &c = s->common;
    std::vector<double> uk = expanded(s->u_knots, s->u_multiplicities, s->u_knot_count);
    std::vector<double> vk = expanded(s->v_knots, s->v_multiplicities, s->v_knot_count);
    std::array<double, 3> sum = {0, 0, 0};
    double w = 0;
    for (int i = 0; i < c.u_count; ++i) {
        double bu = bspline_basis(i, c.u_degree + 1, u, uk.data(), c.u_degree, c.u_count);
        // A zero u factor makes the whole row contribute nothing, to the sum and to w alike.
        if (bu == 0) continue;
        for (int j = 0; j < c.v_count; ++j) {
            double b = bu * bspline_basis(j, c.v_degree + 1, v, vk.data(), c.v_degree, c.v_count);
            // A record without weights counts as having weight 1 everywhere.
            double wij = s->weights ? s->weights[i][j] : 1.0;
            for (int k = 0; k < 3; ++k) sum[k] += b * wij * c.control_points[i][j]->coordinates[k];
            w += b * wij;
        }
    }
    // Dividing by the summed weights gives the rational point: basis values 0.5 and 0.5, weights 1
    // and 3 and x of 0 and 4 give 6 / 2 = 3. At least one product must be nonzero, or this is 0 /
    // 0.
    for (double &x : sum) x /= w;
    return sum;
}

inline double distance(const std::array<double, 3> &a, const std::array<double, 3> &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

inline std::array<double, 3> xyz_of(const CartesianPoint *p) {
    return {p->coordinates[0], p->coordinates[1], p->coordinates[2]};
}

}  // namespace surface_test
