// The scene: styled shapes in a list.
#include "shapes.hpp"

namespace geo {

using Count = unsigned long;

struct Styled {
    // Keeps the caller's address, not a copy, so the shape must outlive its node.
    const Shape *shape = nullptr;
    Style style;
    Styled *next = nullptr;
};

class Scene {
public:
    Scene() = default;
    Scene(const Scene &) = delete;
    void add(const Shape &shape, const Style &style);
    Count size() const noexcept { return count_; }

private:
    Styled *first_ = nullptr;
    Count count_ = 0;
};

void Scene::add(const Shape &shape, const Style &style)
{
    // The new node takes the old head as its next, so the list runs from the newest shape to the
    // oldest.
    Styled *s = new Styled{&shape, style, first_};
    first_ = s;
    ++count_;
}

double Circle::area() const
{
    double r = radius_;
    return 3.14159265 * r * r;
}

}  // namespace geo
