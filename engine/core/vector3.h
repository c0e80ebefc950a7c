#pragma once

// Point or direction; the ground plane is x-z and y is up.
struct GVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr GVector3() = default;
    constexpr GVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    constexpr explicit GVector3(float all) : x(all), y(all), z(all) {}
    constexpr bool operator==(const GVector3&) const = default;

    constexpr GVector3 operator-() const { return GVector3(-x, -y, -z); }
    constexpr GVector3 operator+(const GVector3& o) const {
        return GVector3(x + o.x, y + o.y, z + o.z);
    }
    constexpr GVector3 operator-(const GVector3& o) const {
        return GVector3(x - o.x, y - o.y, z - o.z);
    }
    constexpr GVector3 operator*(float s) const { return GVector3(x * s, y * s, z * s); }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const;
    float DistanceTo(const GVector3& other) const;
    // A vector of length exactly 0 stays unchanged.
    void Normalize();
    // Every component differs by less than 1e-6.
    bool IsNearlyEqual(const GVector3& other) const;
    // Heading of (other - this) on the ground plane: atan2(dx, dz), 0 along +z.
    float HeadingTo(const GVector3& other) const;
};

constexpr GVector3 AddVectors(const GVector3& a, const GVector3& b) {
    return a + b;
}
constexpr GVector3 SubtractVectors(const GVector3& a, const GVector3& b) {
    return a - b;
}
constexpr GVector3 ScaleVector(const GVector3& v, float s) {
    return v * s;
}
constexpr GVector3 DivideVector(const GVector3& v, float s) {
    return GVector3(v.x / s, v.y / s, v.z / s);
}
GVector3 MaxVector(const GVector3& a, const GVector3& b);
constexpr float DotProduct(const GVector3& a, const GVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr GVector3 CrossProduct(const GVector3& a, const GVector3& b) {
    return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Axis-aligned box.
struct GBox {
    GVector3 pmin;
    GVector3 pmax;

    constexpr GVector3 GetCenter() const { return (pmin + pmax) * 0.5f; }
};

// Points p with n . p + d = 0.
struct GPlane {
    GVector3 n;
    float d = 0.0f;

    constexpr float Distance(const GVector3& p) const { return DotProduct(n, p) + d; }
};
