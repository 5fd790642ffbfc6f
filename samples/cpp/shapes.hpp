// A small C++ sample: a class hierarchy with members of several kinds.
#pragma once
#include <string>

namespace geo {

struct Point {
    double x = 0;
    double y = 0;
};

class Shape {
public:
    explicit Shape(const std::string &name);
    virtual ~Shape() = default;
    virtual double area() const = 0;
    const Point &origin() const { return origin_; }

protected:
    Point origin_;
    std::string name_;
};

class Circle final : public Shape {
public:
    Circle(const Point &centre, double radius);
    double area() const override;

private:
    double radius_ = 1.0;
};

enum class Fill : unsigned char { None, Solid, Hatched };

struct Style {
    Fill fill = Fill::None;
    unsigned colour = 0;
};

}  // namespace geo
