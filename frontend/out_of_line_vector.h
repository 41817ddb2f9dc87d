// A vector kept behind one pointer, for the fields of the symbol table's
// entries that only routines fill (their code, line table and references):
// an entry holds 8 bytes for each instead of a whole vector, and the storage
// exists only once something was stored. Reading an absent vector sees an
// empty one. It reads like the std::vector it holds and converts to it.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class out_of_line_vector {
public:
    using value_type = T;
    using size_type = typename std::vector<T>::size_type;
    using iterator = typename std::vector<T>::const_iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    out_of_line_vector() = default;
    out_of_line_vector(const out_of_line_vector& other)
        : held_(other.held_ ? std::make_unique<std::vector<T>>(*other.held_) : nullptr) {}
    out_of_line_vector(out_of_line_vector&&) noexcept = default;
    out_of_line_vector& operator=(const out_of_line_vector& other) {
        if (this != &other) *this = other.get();
        return *this;
    }
    out_of_line_vector& operator=(out_of_line_vector&&) noexcept = default;

    out_of_line_vector& operator=(std::vector<T> v) {
        if (held_ || !v.empty()) stored() = std::move(v);
        return *this;
    }
    out_of_line_vector& operator=(std::initializer_list<T> list) { return *this = std::vector<T>(list); }

    // The vector, read only: a shared empty one when nothing was stored.
    const std::vector<T>& get() const { return held_ ? *held_ : none_; }
    operator const std::vector<T>&() const { return get(); }
    // The vector itself, for changes; made empty when there is none yet.
    std::vector<T>& stored() {
        if (!held_) held_ = std::make_unique<std::vector<T>>();
        return *held_;
    }
    // Moves the contents out, leaving the vector empty.
    std::vector<T> take() {
        std::vector<T> taken;
        if (held_) taken.swap(*held_);
        return taken;
    }
    void clear() {
        if (held_) held_->clear();
    }

    const T* data() const { return get().data(); }
    size_type size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const T& operator[](size_type i) const { return get()[i]; }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }

    friend bool operator==(const out_of_line_vector& a, const std::vector<T>& b) { return a.get() == b; }
    friend bool operator==(const out_of_line_vector& a, const out_of_line_vector& b) { return a.get() == b.get(); }

private:
    static inline const std::vector<T> none_{};
    std::unique_ptr<std::vector<T>> held_;
};
