// The host routine table of ppt7/routines.h for C++ hosts: for each routine
// number its name, result and argument types, and the routines a host
// installs, made from a handler of its own.
//
// A host writes its handlers as overloads of one function, one per routine
// it treats apart and a template for the rest, beside the way it finds
// itself from the two user words:
//
//   struct MyRoutines {
//       static MyHost& HostOf(uintptr_t user1, uintptr_t user2);
//       static void On(RoutineTag<SO_CHAR_OUT>, MyHost& h, uint32_t code);
//       template <int N, typename... A>
//       static RoutineResult<N> On(RoutineTag<N>, MyHost& h, A... args);
//   };
//
// and installs them all with InstallRoutines<MyRoutines>(set, proc): every
// routine of the table becomes a function of exactly its own type (So*Fn)
// that finds the host and calls On with the arguments before the user
// words. A routine added to the table is then installed by every host, and
// the compiler makes each handle it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ppt7/filter.h"

namespace ppt7::host {

// A routine number as a type, to choose a handler overload by.
template <int Number>
struct RoutineTag {
    static constexpr int number = Number;
};

template <typename... T>
struct TypeList {
    static constexpr size_t size = sizeof...(T);
};

namespace detail {

// Result and argument types of a routine type, without the two user words.
template <typename Fn>
struct RoutineSignature;
template <typename R, typename... P>
struct RoutineSignature<R(KX_CALL*)(P...)> {
    static_assert(sizeof...(P) >= 2, "every routine ends with the two user words");
    using Result = R;
    template <size_t... I>
    static TypeList<std::tuple_element_t<I, std::tuple<P...>>...> Take(std::index_sequence<I...>);
    using Args = decltype(Take(std::make_index_sequence<sizeof...(P) - 2>()));
};

}  // namespace detail

// Routine<N>: the entry of the table for number N.
template <int Number>
struct Routine;

#define PPT7_ROUTINE_ENTRY(number, constant, routineName, result, parameters) \
    template <>                                                               \
    struct Routine<number> {                                                  \
        using Fn = routineName##Fn;                                           \
        using Result = detail::RoutineSignature<Fn>::Result;                  \
        using Args = detail::RoutineSignature<Fn>::Args;                      \
        static constexpr const char* name = #routineName;                     \
    };
PPT7_HOST_ROUTINES(PPT7_ROUTINE_ENTRY)
#undef PPT7_ROUTINE_ENTRY

template <int Number>
using RoutineResult = typename Routine<Number>::Result;

// Every routine number, in the table's order.
#define PPT7_ROUTINE_NUMBER(number, constant, routineName, result, parameters) number,
inline constexpr int kRoutineNumbers[] = {PPT7_HOST_ROUTINES(PPT7_ROUTINE_NUMBER)};
#undef PPT7_ROUTINE_NUMBER

constexpr bool RoutineNumbersAscendInRange() {
    int last = 0;
    for (int number : kRoutineNumbers) {
        if (number <= last || number > SO_ROUTINE_COUNT) return false;
        last = number;
    }
    return true;
}
static_assert(RoutineNumbersAscendInRange(), "routine numbers are distinct, ascending, from 1 to 104");

// Calls f.template operator()<N>() for every routine number N, in order.
template <typename F>
constexpr void ForEachRoutine(F&& f) {
    [&]<size_t... I>(std::index_sequence<I...>) { (f.template operator()<kRoutineNumbers[I]>(), ...); }
    (std::make_index_sequence<std::size(kRoutineNumbers)>());
}

// The name of routine `number` ("SoCharOut"), or null for a number the
// table does not have.
constexpr const char* RoutineName(int number) {
    const char* found = nullptr;
    ForEachRoutine([&]<int N>() {
        if (N == number) found = Routine<N>::name;
    });
    return found;
}

namespace detail {

// The routine of number N for the handlers `Handlers`.
template <typename Handlers, int N, typename Args = typename Routine<N>::Args>
struct Thunk;
template <typename Handlers, int N, typename... A>
struct Thunk<Handlers, N, TypeList<A...>> {
    static RoutineResult<N> KX_CALL Call(A... args, uintptr_t user1, uintptr_t user2) {
        return Handlers::On(RoutineTag<N>{}, Handlers::HostOf(user1, user2), args...);
    }
};

}  // namespace detail

// The routine of number N, stored as the filter's generic slot type; the
// filter casts it back to Routine<N>::Fn, its own type, before calling it.
template <typename Handlers, int N>
KxRoutine MakeRoutine() {
    typename Routine<N>::Fn routine = &detail::Thunk<Handlers, N>::Call;
    return reinterpret_cast<KxRoutine>(routine);
}

// Installs every routine of the table for which keep(N) is true, through
// `set` (the entry KxSetSoRtn, or a function of the same arguments).
template <typename Handlers, typename Set, typename Keep>
void InstallRoutines(Set&& set, KxProc* proc, Keep&& keep) {
    ForEachRoutine([&]<int N>() {
        if (keep(N)) set(static_cast<int16_t>(N), MakeRoutine<Handlers, N>(), proc);
    });
}
template <typename Handlers, typename Set>
void InstallRoutines(Set&& set, KxProc* proc) {
    InstallRoutines<Handlers>(set, proc, [](int) { return true; });
}

}  // namespace ppt7::host
