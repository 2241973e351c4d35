# The two set-up commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench fuzz format tidy clean

deps:
	@./scripts/install-deps.sh

run: deps
	@./scripts/run.sh

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./scripts/bench.sh

fuzz: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	VELQ_FUZZ_SECONDS=$${VELQ_FUZZ_SECONDS:-300} ctest --preset asan -L fuzz

format:
	git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format -i

tidy:
	cmake --preset dev
	git ls-files 'app/*.cpp' 'unpacker/*.c' 'unpacker/*.cpp' 'sim/*.cpp' | xargs clang-tidy -p build/dev --quiet

clean:
	rm -rf build
