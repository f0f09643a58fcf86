/*
 * Checks that Transform2D and Transform3D map points correctly both while they hold separate
 * components and after they have switched to matrix mode. The tests run short sequences of
 * Translate, Rotate, Scale, Multiply or Apply, ask IsMatrixMode which form is left, and compare
 * mapped points with worked values or with a matrix. Translate and Scale act on a point in call
 * order, while Multiply in 2D puts its operand before what is already stored. In component mode
 * the matrix is built on demand, so the order of IsDirty, TransformPoint and GetMatrix calls
 * inside a test matters.
 */
#include "Corvane/Core/Math/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace
{

using math::Matrix3;
using math::Matrix4;
using math::Point2;
using math::Point3;
using math::Transform2D;
using math::Transform3D;

// A float, not a double, so that kPi / 2 given to Rotate and the kPi / 2 expected back from
// GetRotation are the same value and can be compared exactly.
const float kPi = 3.1415927f;

// The third coordinate 1 lets the translation part of the matrix act on the point. The result's z
// is dropped without dividing by it, so this is right only for matrices that leave z at 1, as
// moves, turns and scales do.
Point2<float> Apply(const Matrix3& m, float x, float y)
{
    const Point3 r = m * Point3(x, y, 1);
    return {r.x, r.y};
}

// A move made before the rotation is kept as the translation and one made after it as the
// post-translation, which is why one rotation between two moves still fits in components. The
// origin goes (0, 0) -> (10, 0) -> turned (0, -10) -> moved (5, -10): a positive quarter turn in
// 2D takes +x to -y.
TEST(Transform2D, TranslateRotateTranslateStaysInComponents)
{
    Transform2D t;
    t.Translate(10, 0);
    t.Rotate(kPi / 2);
    t.Translate(5, 0);
    EXPECT_FALSE(t.IsMatrixMode());
    EXPECT_EQ(t.GetTranslation().x, 10.0f);
    EXPECT_EQ(t.GetRotation(), kPi / 2);
    EXPECT_EQ(t.GetPostTranslation().x, 5.0f);
    // The steps have only recorded components so far. GetMatrix below builds the matrix and clears
    // the flag, so the two IsDirty checks have to stay on either side of it.
    EXPECT_TRUE(t.IsDirty());
    const Point2<float> p = Apply(t.GetMatrix(), 0, 0);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, -10.0f, 1e-5f);
    EXPECT_FALSE(t.IsDirty());
}

// In component mode a second Rotate adds its angle to the stored one instead of forcing matrix
// mode. The angles 0.25, 0.5 and 0.75 are exact in binary, so the sum can be compared without a
// tolerance.
TEST(Transform2D, SecondRotationAddsToTheAngle)
{
    Transform2D t;
    t.Rotate(0.25f);
    t.Translate(3, 4);
    t.Rotate(0.5f);
    EXPECT_FALSE(t.IsMatrixMode());
    EXPECT_EQ(t.GetRotation(), 0.75f);
    EXPECT_EQ(t.GetPostTranslation().x, 3.0f);
    EXPECT_EQ(t.GetPostTranslation().y, 4.0f);
    // The post-translation is not turned by the second rotation.
    Matrix3 expected(true);
    // One turn by the summed angle, then the move. A product of the three separate steps would
    // differ, because there the last turn would also swing (3, 4) round.
    expected.Rotate(0.75f).Translate(3, 4);
    EXPECT_EQ(t.GetMatrix(), expected);
}

// Components hold a scale only when it comes before any move or turn and its combined factors are
// positive or the exact mirror (-1, 1). The combined value decides: 0.5 * -2 = -1 ends as that
// mirror and stays, while -2 alone switches. A second mirror switches as well, although the
// product would be (1, 1). Multiply switches even for the identity.
TEST(Transform2D, WhenScalesStayInComponents)
{
    struct Case
    {
        const char* name;
        // The comma operator in the lambdas below runs its calls from left to right, so the
        // written order is the order of the steps.
        std::function<void(Transform2D&)> steps;
        bool matrixMode;
    } cases[] = {
        {"scale", [](Transform2D& t) { t.Scale(2, 3); }, false},
        {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, false},
        {"negative x", [](Transform2D& t) { t.Scale(-2, 1); }, true},
        {"negative y", [](Transform2D& t) { t.Scale(1, -1); }, true},
        {"mirror of a mirror", [](Transform2D& t) { t.Scale(-1, 1), t.Scale(-1, 1); }, true},
        {"scale then mirror", [](Transform2D& t) { t.Scale(0.5f, 1), t.Scale(-2, 1); }, false},
        {"translation then scale", [](Transform2D& t) { t.Translate(1, 0), t.Scale(2, 2); }, true},
        {"scale then translation", [](Transform2D& t) { t.Scale(2, 2), t.Translate(1, 0); }, false},
        {"rotation then scale", [](Transform2D& t) { t.Rotate(1), t.Scale(2, 2); }, true},
        {"scale then rotation", [](Transform2D& t) { t.Scale(2, 2), t.Rotate(1); }, true},
        {"multiply", [](Transform2D& t) { t.Multiply(Matrix3::IDENTITY); }, true},
    };
    for (const Case& c : cases)
    {
        Transform2D t;
        c.steps(t);
        EXPECT_EQ(t.IsMatrixMode(), c.matrixMode) << c.name;
    }
}

// Whatever mode a sequence ends in, a point lands where the plain matrix product puts it.
TEST(Transform2D, ScaleMoveScaleLandsWhereTheMatrixPutsIt)
{
    // Three results are compared for one point: the plain matrix, TransformPoint and the
    // transform's own matrix. In the first case (1, 0) goes to (2, 0), (7, 0) and then (21, 0); if
    // the two scales were merged ahead of the move, it would end at (11, 0) instead.
    struct Case
    {
        const char* name;
        std::function<void(Transform2D&)> steps;
        // The same calls as in steps, made on a plain Matrix3. The two lambdas have to be edited
        // together, or the reference describes another sequence.
        std::function<void(Matrix3&)> matrix;
        Point2<float> at, expected;
        bool matrixMode;
    } cases[] = {
        {"scale, move, scale", [](Transform2D& t) { t.Scale(2, 2), t.Translate(5, 0), t.Scale(3, 3); },
         [](Matrix3& m) { m.Scale(2, 2).Translate(5, 0).Scale(3, 3); }, {1, 0}, {21, 0}, true},
        {"scale, move up, scale", [](Transform2D& t) { t.Scale(2, 1), t.Translate(0, 4), t.Scale(1, 2); },
         [](Matrix3& m) { m.Scale(2, 1).Translate(0, 4).Scale(1, 2); }, {0, 0}, {0, 8}, true},
        {"scale, scale", [](Transform2D& t) { t.Scale(2, 2), t.Scale(3, 3); },
         [](Matrix3& m) { m.Scale(2, 2).Scale(3, 3); }, {1, 1}, {6, 6}, false},
        {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, [](Matrix3& m) { m.Scale(-1, 1); }, {2, 3}, {-2, 3},
         false},
        {"scale, then move", [](Transform2D& t) { t.Scale(2, 2), t.Translate(5, 0); },
         [](Matrix3& m) { m.Scale(2, 2).Translate(5, 0); }, {1, 0}, {7, 0}, false},
        {"move, then scale", [](Transform2D& t) { t.Translate(1, 0), t.Scale(2, 2); },
         [](Matrix3& m) { m.Translate(1, 0).Scale(2, 2); }, {0, 0}, {2, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform2D t;
        c.steps(t);
        EXPECT_EQ(t.IsMatrixMode(), c.matrixMode);
        Matrix3 m(true);
        c.matrix(m);
        // Taken before GetMatrix is called, so in component mode the point is mapped while no
        // matrix has been requested yet.
        const Point2<float> viaTransform = t.TransformPoint(c.at);
        const Point2<float> viaMatrix = Apply(m, c.at.x, c.at.y);
        // The reference is held against the worked value first: a failure here points at the table
        // or at Matrix3, not at Transform2D.
        EXPECT_NEAR(viaMatrix.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(viaMatrix.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(viaTransform.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(viaTransform.y, c.expected.y, 1e-5f);
        const Point2<float> viaItsMatrix = Apply(t.GetMatrix(), c.at.x, c.at.y);
        EXPECT_NEAR(viaItsMatrix.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(viaItsMatrix.y, c.expected.y, 1e-5f);
    }
}

TEST(Transform2D, MatrixModeChangesTheMatrixAtOnce)
{
    Transform2D t;
    t.Scale(2, 2);
    t.Rotate(kPi / 2);
    // A turn after a scale forces matrix mode. The rest of the test is about that mode, so it
    // stops here if the switch did not happen.
    ASSERT_TRUE(t.IsMatrixMode());
    t.Translate(7, 0);
    EXPECT_FALSE(t.IsDirty());
    // (1, 0) -> scaled (2, 0) -> turned (0, -2) -> moved (7, -2)
    const Point2<float> p = Apply(t.GetMatrix(), 1, 0);
    EXPECT_NEAR(p.x, 7.0f, 1e-5f);
    EXPECT_NEAR(p.y, -2.0f, 1e-5f);

    // Reset has to drop the mode, the components and the built matrix together. The dirty flag
    // makes the next GetMatrix rebuild; without it the matrix that moved (1, 0) to (7, -2) would
    // be returned again.
    t.Reset();
    EXPECT_FALSE(t.IsMatrixMode());
    EXPECT_FALSE(t.HasRotation());
    EXPECT_FALSE(t.HasScale());
    EXPECT_TRUE(t.IsDirty());
    EXPECT_EQ(t.GetMatrix(), Matrix3::IDENTITY);
}

TEST(Transform2D, MultiplyActsBeforeAndProductAfter)
{
    Transform2D t;
    t.Translate(10, 0);
    // If the scale acted after the move, (1, 0) would go to (11, 0) and then (22, 0), so the
    // expected 12 tells the two orders apart.
    Matrix3 scale(true);
    scale.Scale(2, 2);
    t.Multiply(scale); // the scale acts first: (1, 0) -> (2, 0) -> (12, 0)
    EXPECT_NEAR(Apply(t.GetMatrix(), 1, 0).x, 12.0f, 1e-6f);

    Transform2D a, b;
    a.Translate(1, 0);
    b.Scale(3, 3);
    a *= b;
    EXPECT_TRUE(a.IsMatrixMode());
    EXPECT_FALSE(a.IsDirty());
    // A move and a scale do not commute, so this comparison also pins the order of the operands in
    // *=.
    EXPECT_EQ(static_cast<const Matrix3&>(a),
              Matrix3(1, 0, 1, 0, 1, 0, 0, 0, 1) * Matrix3(3, 0, 0, 0, 3, 0, 0, 0, 1));
}

// Compares a transform with its own matrix, not with a step-by-step product, because a second
// Rotate in component mode leaves the post-translation unturned and such a product would not
// match.
TEST(Transform2D, ComponentsAndMatrixGiveTheSamePoints)
{
    // The seed makes the engine repeat its sequence on each run. The standard leaves the
    // algorithms of the distributions open, so the drawn steps can differ between standard
    // libraries.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-3, 3);
    std::uniform_int_distribution<int> step(0, 3);
    for (int n = 0; n < 300; ++n)
    {
        Transform2D t;
        for (int k = 0; k < 4; ++k)
        {
            switch (step(rng))
            {
            case 0:
                t.Translate(u(rng), u(rng));
                break;
            case 1:
                t.Rotate(u(rng));
                break;
            case 2:
                // The absolute value keeps these factors from being negative; mirroring has a step
                // of its own below. That way sequences can end in either mode instead of nearly
                // always in matrix mode.
                t.Scale(std::abs(u(rng)), std::abs(u(rng)));
                break;
            default:
                t.Scale(-1, 1);
                break;
            }
        }
        const float x = u(rng), y = u(rng);
        const Point2<float> fromComponents = t.TransformPoint({x, y});
        const Point2<float> fromMatrix = Apply(t.GetMatrix(), x, y);
        // Four scales by nearly 3 can take a coordinate of 3 to about 3 * 81 = 243, where
        // neighbouring floats are some 1.5e-5 apart, so the 1e-5 used for the small worked cases
        // would be too tight.
        EXPECT_NEAR(fromComponents.x, fromMatrix.x, 1e-4f);
        EXPECT_NEAR(fromComponents.y, fromMatrix.y, 1e-4f);
    }
}

// Unlike in 2D, a scale after a move stays in components here: it is multiplied into the stored
// translation, so (1, 2, 3) scaled by 2 puts the origin at (2, 4, 6).
TEST(Transform3D, ScaleAfterTranslationStaysInComponents)
{
    Transform3D t;
    t.Translate(1, 2, 3);
    t.Scale(2, 2, 2);
    EXPECT_FALSE(t.IsMatrixMode());
    Point3 p;
    t.TransformPoint({0, 0, 0}, p);
    EXPECT_EQ(p, Point3(2, 4, 6));
    EXPECT_TRUE(t.IsDirty()); // the component path does not build the matrix
    EXPECT_EQ(t.GetMatrix().TransformedPoint({0, 0, 0}), Point3(2, 4, 6));

    // Only the z factor differs from 1, so 5 * 2 = 10 shows that the depth of the translation is
    // scaled by its own factor.
    Transform3D depth;
    depth.Translate(0, 0, 5);
    depth.Scale(1, 1, 2);
    depth.TransformPoint({0, 0, 0}, p);
    EXPECT_EQ(p.z, 10.0f);
}

// One rotation fits in components, but a second one switches even about the same axis, where 2D
// would add the angles. A turn and a scale do not share components in either order, and a scale
// after scale and move switches too. Scales that directly follow each other combine.
TEST(Transform3D, WhenStepsSwitchToMatrixMode)
{
    struct Case
    {
        const char* name;
        std::function<void(Transform3D&)> steps;
        bool matrixMode;
    } cases[] = {
        {"one rotation", [](Transform3D& t) { t.Rotate(0.1f, 0.2f, 0.3f); }, false},
        {"second rotation", [](Transform3D& t) { t.Rotate(0.1f, 0, 0), t.Rotate(0.1f, 0, 0); }, true},
        {"negative scale", [](Transform3D& t) { t.Scale(1, -1, 1); }, true},
        {"scale then rotation", [](Transform3D& t) { t.Scale(2, 2, 2), t.Rotate(1, 0, 0); }, true},
        {"rotation then scale", [](Transform3D& t) { t.Rotate(1, 0, 0), t.Scale(2, 2, 2); }, true},
        {"scale, translation, scale",
         [](Transform3D& t) { t.Scale(2, 2, 2), t.Translate(1, 0, 0), t.Scale(2, 2, 2); }, true},
        {"scale twice", [](Transform3D& t) { t.Scale(2, 2, 2), t.Scale(3, 1, 1); }, false},
        {"multiply", [](Transform3D& t) { t.Multiply(Matrix4()); }, true},
    };
    for (const Case& c : cases)
    {
        Transform3D t;
        c.steps(t);
        EXPECT_EQ(t.IsMatrixMode(), c.matrixMode) << c.name;
    }
}

// The origin goes to (1, 0, 0), is turned to (0, 1, 0) and moved to (0, 1, 4). A positive turn
// about z takes +x to +y here, the opposite sense to the 2D Rotate.
TEST(Transform3D, RotationUsesTheMatrixAndTurnsTheTranslation)
{
    Transform3D t;
    t.Translate(1, 0, 0);
    t.Rotate(0, 0, kPi / 2);
    t.Translate(0, 0, 4);
    EXPECT_FALSE(t.IsMatrixMode());
    Point3 p;
    t.TransformPoint({0, 0, 0}, p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    EXPECT_NEAR(p.z, 4, 1e-6f);
    // With a rotation present TransformPoint goes through the matrix and so builds it, in contrast
    // to the test above, where the flag stayed set.
    EXPECT_FALSE(t.IsDirty());

    t.RotateDeg(0, 0, 90); // second rotation: matrix mode, acting after everything
    EXPECT_TRUE(t.IsMatrixMode());
    // The second quarter turn acts on the finished point: (0, 1, 4) becomes (-1, 0, 4). The move
    // by (1, 1, 1) below is then added last, giving x = 0 and z = 5.
    t.TransformPoint({0, 0, 0}, p);
    EXPECT_NEAR(p.x, -1, 1e-5f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
    EXPECT_NEAR(p.z, 4, 1e-5f);
    t.Translate(1, 1, 1);
    t.TransformPoint({0, 0, 0}, p);
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.z, 5, 1e-5f);

    t.Reset();
    EXPECT_FALSE(t.IsMatrixMode());
    EXPECT_TRUE(t.GetMatrix().IsExactIdentity());
}

// For an operand in component mode Apply has the effect of making the operand's own calls on the
// target, after the target's steps. With plain moves the translations add up: (5, 0, 0) + (1, 2,
// 3) = (6, 2, 3).
TEST(Transform3D, ApplyReplaysComponentSteps)
{
    Transform3D moved;
    moved.Translate(1, 2, 3);
    Transform3D t, direct;
    t.Translate(5, 0, 0);
    direct.Translate(5, 0, 0);
    t.Apply(moved);
    direct.Translate(1, 2, 3);
    EXPECT_FALSE(t.IsMatrixMode());
    EXPECT_EQ(t.GetTranslation(), direct.GetTranslation());

    Transform3D scaled;
    scaled.Translate(1, 0, 0);
    scaled.Scale(2, 2, 2);
    scaled.Translate(0, 1, 0);
    Transform3D base;
    base.Translate(3, 0, 0);
    base.Apply(scaled);
    Point3 p;
    base.TransformPoint({0, 0, 0}, p);
    EXPECT_EQ(p, Point3(8, 1, 0)); // ((0 + 3 + 1) * 2) + (0, 1, 0)

    Transform3D matrix;
    matrix.Rotate(0, 0, kPi / 2);
    // A single rotation would stay in components, so the switch is forced to test Apply with an
    // operand in matrix mode. The target then has to switch as well, and its origin goes (1, 0, 0)
    // -> (0, 1, 0).
    matrix.ToMatrixMode();
    Transform3D target;
    target.Translate(1, 0, 0);
    target.Apply(matrix);
    EXPECT_TRUE(target.IsMatrixMode());
    target.TransformPoint({0, 0, 0}, p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    Transform3D product;
    product.Translate(1, 0, 0);
    product *= matrix;
    EXPECT_TRUE(product.IsMatrixMode());
    // In 3D *= has to give the same matrix as Apply, so the right operand acts after the steps
    // already stored.
    EXPECT_EQ(product.GetMatrix(), target.GetMatrix());
}

// The same self-comparison as in 2D. There is no mirror step, so matrix mode is reached through
// repeated rotations or through a mix of turns and scales.
TEST(Transform3D, ComponentsAndMatrixGiveTheSamePoints)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3, 3);
    std::uniform_int_distribution<int> step(0, 2);
    for (int n = 0; n < 300; ++n)
    {
        Transform3D t;
        for (int k = 0; k < 4; ++k)
        {
            switch (step(rng))
            {
            case 0:
                t.Translate(u(rng), u(rng), u(rng));
                break;
            case 1:
                t.Scale(std::abs(u(rng)), std::abs(u(rng)), std::abs(u(rng)));
                break;
            default:
                t.Rotate(u(rng), u(rng), u(rng));
                break;
            }
        }
        const Point3 in(u(rng), u(rng), u(rng));
        Point3 fromTransform;
        t.TransformPoint(in, fromTransform);
        const Point3 fromMatrix = t.GetMatrix().TransformedPoint(in);
        EXPECT_NEAR(fromTransform.x, fromMatrix.x, 1e-3f);
        EXPECT_NEAR(fromTransform.y, fromMatrix.y, 1e-3f);
        EXPECT_NEAR(fromTransform.z, fromMatrix.z, 1e-3f);
    }
}

} // namespace
