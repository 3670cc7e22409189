#pragma once
// Owning ordered lists of the document model. An item lives from New (or Add)
// until it is removed, the list is cleared or the list itself is freed; the
// references handed out are valid for that time.

#include <memory>
#include <stdexcept>
#include <vector>

template <typename T>
class TColecao {
public:
    TColecao() = default;
    TColecao(const TColecao &) = delete;
    TColecao &operator=(const TColecao &) = delete;

    // Creates an item with its own start values, appends it and returns it.
    T &New()
    {
        m_itens.push_back(std::make_unique<T>());
        return *m_itens.back();
    }
    int Count() const { return static_cast<int>(m_itens.size()); }
    void Clear() { m_itens.clear(); }
    // 0-based; an index outside the list raises instead of reading freed memory.
    T &Items(int index) { return *m_itens.at(checked(index)); }
    const T &Items(int index) const { return *m_itens.at(checked(index)); }
    T &operator[](int index) { return Items(index); }
    const T &operator[](int index) const { return Items(index); }
    void Delete(int index) { m_itens.erase(m_itens.begin() + checked(index)); }

    // Range-for over the items in list order.
    template <typename It, typename V>
    struct Iter {
        It it;
        V &operator*() const { return **it; }
        Iter &operator++() { ++it; return *this; }
        bool operator!=(const Iter &o) const { return it != o.it; }
    };
    auto begin() { return Iter<typename Vec::iterator, T>{m_itens.begin()}; }
    auto end() { return Iter<typename Vec::iterator, T>{m_itens.end()}; }
    auto begin() const { return Iter<typename Vec::const_iterator, const T>{m_itens.begin()}; }
    auto end() const { return Iter<typename Vec::const_iterator, const T>{m_itens.end()}; }

private:
    using Vec = std::vector<std::unique_ptr<T>>;
    size_t checked(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("Índice fora da lista: " + std::to_string(index));
        return static_cast<size_t>(index);
    }
    Vec m_itens;
};

// The lists the sale code fills with Add (items, payments, authorized parties).
template <typename T>
class TColecaoAdd : public TColecao<T> {
public:
    T &Add() { return this->New(); }
};
