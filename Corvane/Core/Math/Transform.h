#pragma once

#include "Corvane/Core/Math/Matrix3.h"
#include "Corvane/Core/Math/Matrix4.h"

namespace math
{

// A 2D transform built step by step. The simple cases (a translation, then one rotation or one
// scale, then a final translation) stay as components and the matrix is built only when asked for;
// any other step switches to holding the matrix itself until Reset. The base holds the matrix.
class Transform2D : public Matrix3
{
public:
    Transform2D();

    void Reset();
    void Translate(float x, float y);
    void Rotate(float radians);
    void RotateDeg(float degrees);
    void Scale(float x, float y);
    void ToMatrixMode();
    // m acts on points before the existing transform.
    void Multiply(const Matrix3& m);
    const Matrix3& GetMatrix();
    Transform2D& operator*=(const Transform2D& other);

    // From the components when they allow it, else through the matrix.
    Point2<float> TransformPoint(const Point2<float>& p);

    bool IsDirty() const { return m_dirty; }
    bool IsMatrixMode() const { return m_matrixMode; }
    bool HasRotation() const { return m_hasRotation; }
    bool HasScale() const { return m_hasScale; }
    Point2<float> GetTranslation() const { return m_translation; }
    Point2<float> GetPostTranslation() const { return m_postTranslation; }
    Point2<float> GetScale() const { return m_scale; }
    float GetRotation() const { return m_rotation; }

private:
    Matrix3 ComposeMatrix() const;
    void Rebuild();

    bool m_dirty = true;
    bool m_matrixMode = false;
    bool m_hasRotation = false;
    bool m_hasScale = false;
    Point2<float> m_translation;
    Point2<float> m_postTranslation;
    Point2<float> m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;
};

// The 3D counterpart (row vectors); the rotation is Euler angles for Matrix4::SetRotation. The
// matrix is a cache, so reading it is const.
class Transform3D
{
public:
    Transform3D() = default;

    void Reset();
    void Translate(float x, float y, float z);
    void Rotate(float x, float y, float z);
    void RotateDeg(float x, float y, float z);
    void Scale(float x, float y, float z);
    void ToMatrixMode();
    // m acts after the existing transform.
    void Multiply(const Matrix4& m);
    // Appends other: its matrix, or its steps replayed in order while it is in component mode.
    void Apply(const Transform3D& other);
    const Matrix4& GetMatrix() const;
    void UpdateMatrix() const;
    Transform3D& operator*=(const Transform3D& other);

    void TransformPoint(const Point3& in, Point3& out) const;

    bool IsDirty() const { return m_dirty; }
    bool IsMatrixMode() const { return m_matrixMode; }
    bool HasRotation() const { return m_hasRotation; }
    bool HasScale() const { return m_hasScale; }
    const Point3& GetTranslation() const { return m_translation; }
    const Point3& GetPostTranslation() const { return m_postTranslation; }
    const Point3& GetScale() const { return m_scale; }
    const Point3& GetRotation() const { return m_rotation; }

private:
    bool m_matrixMode = false;
    bool m_hasRotation = false;
    bool m_hasScale = false;
    Point3 m_translation;
    Point3 m_postTranslation;
    Point3 m_scale{1.0f};
    Point3 m_rotation;
    mutable Matrix4 m_matrix;
    mutable bool m_dirty = true;
};

} // namespace math
