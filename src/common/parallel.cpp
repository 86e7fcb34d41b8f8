/*
 * Cuts an index range into near-equal parts, gives the later ones to threads, works the first
 * itself and joins the threads before returning.
 */
#include "common/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace vendrel {

void inParts(size_t count, size_t minPart, const std::function<void(size_t first, size_t end)> &work)
{
    const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    const size_t parts = std::clamp<size_t>(count / std::max<size_t>(minPart, 1), 1, cores);
    const size_t step = (count + parts - 1) / parts;
    // With 9 items in 8 parts the step is 2; std::min() then makes parts 5 to 7 empty ranges at 9.
    const auto part = [&](size_t p) { work(std::min(count, p * step), std::min(count, (p + 1) * step)); };
    std::vector<std::thread> workers;
    for (size_t p = 1; p < parts; ++p) {
        try {
            workers.emplace_back(part, p);
        } catch (const std::system_error &) {
            part(p); // no thread to be had: the part is done here
        }
    }
    part(0);
    for (std::thread &w : workers)
        w.join();
}

} // namespace vendrel
