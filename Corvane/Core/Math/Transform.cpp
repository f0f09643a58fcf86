/*
 * Both classes gather translate, rotate and scale steps and turn them into a matrix or apply them
 * to points. While the steps fit the component form, they only update component fields and set
 * m_dirty, and the matrix is composed when something needs it. A step that does not fit calls
 * ToMatrixMode, which bakes the components into the matrix; later steps then change that matrix
 * directly. In matrix mode m_dirty stays false and the component fields keep their old values, so
 * they no longer describe the transform until Reset.
 */
#include "Corvane/Core/Math/Transform.h"

namespace math
{

namespace
{
// The comparison is exact: -0.0 counts as zero, but any tiny remainder such as 1e-20 does not.
bool IsZero(const Point2<float>& p)
{
    return p.x == 0.0f && p.y == 0.0f;
}

bool IsZero(const Point3& p)
{
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}
} // namespace

// The base matrix needs no useful content here, because m_dirty starts true and the first
// GetMatrix composes it.
Transform2D::Transform2D() : Matrix3(false) {}

void Transform2D::Reset()
{
    m_dirty = true;
    m_matrixMode = false;
    m_hasRotation = false;
    m_hasScale = false;
    m_translation = {};
    m_postTranslation = {};
    m_scale = {1.0f, 1.0f};
    m_rotation = 0.0f;
}

Matrix3 Transform2D::ComposeMatrix() const
{
    Matrix3 m(1, 0, m_translation.x, 0, 1, m_translation.y, 0, 0, 1);
    if (m_hasScale)
    {
        // A scale is only held while the translation is zero.
        m.m[0] = m_scale.x;
        m.m[4] = m_scale.y;
    }
    else if (m_hasRotation)
    {
        m.Rotate(m_rotation);
    }
    if (!IsZero(m_postTranslation))
        m.Translate(m_postTranslation.x, m_postTranslation.y);
    return m;
}

void Transform2D::Rebuild()
{
    // The cast assigns only the Matrix3 part, so the components and flags of this object stay as
    // they are.
    static_cast<Matrix3&>(*this) = ComposeMatrix();
    m_dirty = false;
}

void Transform2D::Translate(float x, float y)
{
    // The matrix path must leave m_dirty false, or the next Rebuild would overwrite the matrix
    // with the outdated components.
    if (m_matrixMode)
    {
        Matrix3::Translate(x, y);
        return;
    }
    m_dirty = true;
    // The first rotation or scale decides which field collects a move: before it m_translation,
    // after it m_postTranslation.
    Point2<float>& target = (m_hasRotation || m_hasScale) ? m_postTranslation : m_translation;
    target.x += x;
    target.y += y;
}

void Transform2D::Rotate(float radians)
{
    if (!m_matrixMode && !m_hasScale)
    {
        m_dirty = true;
        m_hasRotation = true;
        m_rotation += radians;
        return;
    }
    // A rotation after a scale has no component form, since ComposeMatrix applies either a scale
    // or a rotation.
    ToMatrixMode();
    Matrix3::Rotate(radians);
}

void Transform2D::RotateDeg(float degrees)
{
    Rotate(degrees * 3.1415927f / 180.0f);
}

void Transform2D::Scale(float x, float y)
{
    // A plain mirror in x (an overall x scale of exactly -1) is still a component scale. A move
    // made after an earlier scale would have to be scaled too, which the components cannot hold.
    const bool componentScale = !m_matrixMode && !m_hasRotation && IsZero(m_translation) &&
                                IsZero(m_postTranslation) && !(y < 0.0f) &&
                                (!(x < 0.0f) || m_scale.x * x == -1.0f);
    if (componentScale)
    {
        m_dirty = true;
        m_hasScale = true;
        m_scale.x *= x;
        m_scale.y *= y;
        return;
    }
    ToMatrixMode();
    Matrix3::Scale(x, y);
}

void Transform2D::ToMatrixMode()
{
    if (m_matrixMode)
        return;
    m_matrixMode = true;
    if (m_dirty)
        Rebuild();
}

void Transform2D::Multiply(const Matrix3& m)
{
    ToMatrixMode();
    static_cast<Matrix3&>(*this) = static_cast<const Matrix3&>(*this) * m;
}

const Matrix3& Transform2D::GetMatrix()
{
    if (m_dirty)
        Rebuild();
    return *this;
}

Transform2D& Transform2D::operator*=(const Transform2D& other)
{
    // This object can be rebuilt in place, while other is const and has its matrix composed into a
    // local copy.
    if (m_dirty)
        Rebuild();
    const Matrix3 otherMatrix = other.m_dirty ? other.ComposeMatrix() : static_cast<const Matrix3&>(other);
    static_cast<Matrix3&>(*this) = static_cast<const Matrix3&>(*this) * otherMatrix;
    m_dirty = false;
    m_matrixMode = true;
    return *this;
}

Point2<float> Transform2D::TransformPoint(const Point2<float>& p)
{
    if (m_matrixMode || m_hasRotation)
    {
        const Point3 r = GetMatrix() * Point3(p.x, p.y, 1.0f);
        return {r.x, r.y};
    }
    const Point2<float> s = m_hasScale ? m_scale : Point2<float>(1.0f, 1.0f);
    return {(p.x + m_translation.x) * s.x + m_postTranslation.x,
            (p.y + m_translation.y) * s.y + m_postTranslation.y};
}

void Transform3D::Reset()
{
    m_matrixMode = false;
    m_hasRotation = false;
    m_hasScale = false;
    m_translation = {};
    m_postTranslation = {};
    m_scale = Point3(1.0f);
    m_rotation = {};
    m_dirty = true;
}

void Transform3D::Translate(float x, float y, float z)
{
    if (m_matrixMode)
    {
        m_matrix.Translate({x, y, z});
        return;
    }
    m_dirty = true;
    ((m_hasRotation || m_hasScale) ? m_postTranslation : m_translation) += Point3(x, y, z);
}

void Transform3D::Rotate(float x, float y, float z)
{
    // Only the first rotation is held as angles. Euler angles of two successive rotations cannot
    // in general be added, so a second one goes to the matrix.
    if (!m_matrixMode && !m_hasScale && !m_hasRotation)
    {
        m_dirty = true;
        m_hasRotation = true;
        m_rotation += Point3(x, y, z);
        return;
    }
    ToMatrixMode();
    m_matrix.Rotate({x, y, z});
}

void Transform3D::RotateDeg(float x, float y, float z)
{
    const float k = 3.1415927f / 180.0f;
    Rotate(x * k, y * k, z * k);
}

void Transform3D::Scale(float x, float y, float z)
{
    // Unlike the 2D version, an earlier translation is allowed, because TransformPoint adds
    // m_translation before it multiplies by the scale.
    if (!m_matrixMode && !m_hasRotation && IsZero(m_postTranslation) && !(x < 0.0f) && !(y < 0.0f) &&
        !(z < 0.0f))
    {
        m_dirty = true;
        m_hasScale = true;
        m_scale = m_scale * Point3(x, y, z);
        return;
    }
    ToMatrixMode();
    m_matrix.Scale({x, y, z});
}

void Transform3D::ToMatrixMode()
{
    if (m_matrixMode)
        return;
    m_matrixMode = true;
    // Must run before the caller changes m_matrix, so that the steps held so far are in it.
    UpdateMatrix();
}

void Transform3D::Multiply(const Matrix4& m)
{
    ToMatrixMode();
    m_matrix *= m;
}

void Transform3D::Apply(const Transform3D& other)
{
    if (other.m_matrixMode)
    {
        const Matrix4& m = other.GetMatrix();
        ToMatrixMode();
        m_matrix *= m;
        return;
    }
    // Replaying the steps lets this transform stay in component mode where they fit. In component
    // mode other holds a scale or a rotation, not both, so their order here does not matter.
    if (!IsZero(other.m_translation))
        Translate(other.m_translation.x, other.m_translation.y, other.m_translation.z);
    if (other.m_hasScale)
        Scale(other.m_scale.x, other.m_scale.y, other.m_scale.z);
    if (other.m_hasRotation)
        Rotate(other.m_rotation.x, other.m_rotation.y, other.m_rotation.z);
    if (!IsZero(other.m_postTranslation))
        Translate(other.m_postTranslation.x, other.m_postTranslation.y, other.m_postTranslation.z);
}

const Matrix4& Transform3D::GetMatrix() const
{
    UpdateMatrix();
    return m_matrix;
}

void Transform3D::UpdateMatrix() const
{
    if (!m_dirty)
        return;
    m_matrix.SetIdentity();
    m_matrix.SetTranslation(m_translation);
    if (m_hasScale)
        m_matrix.Scale(m_scale);
    else if (m_hasRotation)
        m_matrix.Rotate(m_rotation);
    if (!IsZero(m_postTranslation))
        m_matrix.Translate(m_postTranslation);
    m_dirty = false;
}

Transform3D& Transform3D::operator*=(const Transform3D& other)
{
    UpdateMatrix();
    m_matrix *= other.GetMatrix();
    m_dirty = false;
    m_matrixMode = true;
    return *this;
}

void Transform3D::TransformPoint(const Point3& in, Point3& out) const
{
    if (m_matrixMode || m_hasRotation)
    {
        GetMatrix().TransformPoint(in, out);
        return;
    }
    const Point3 s = m_hasScale ? m_scale : Point3(1.0f);
    // With translation 1, scale 2 and post translation 3 on one axis, 4 becomes (4 + 1) * 2 + 3 =
    // 13.
    out = (in + m_translation) * s + m_postTranslation;
}

} // namespace math
