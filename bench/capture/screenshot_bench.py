"""`quorvane --screenshot FILE` against `scrot FILE` on the running X display: each program
started afresh as a user would, the two taking turns, wall-clock medians and the ratio.
Prints figures; never fails on a clock.

    DISPLAY=:N python3 bench/capture/screenshot_bench.py BUILD_DIR [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(args):
    t0 = time.perf_counter()
    done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = (time.perf_counter() - t0) * 1000
    if done.returncode:
        raise RuntimeError(f'{args[0]} failed ({done.returncode}): {done.stderr.decode(errors="replace").strip()}')
    return elapsed


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    program = os.path.join(build, 'quorvane')
    folder = tempfile.mkdtemp(prefix='quorvane-screenshot-bench-')
    try:
        ours_file, scrot_file = os.path.join(folder, 'quorvane.png'), os.path.join(folder, 'scrot.png')
        commands = {'quorvane': [program, '--screenshot', ours_file]}
        if shutil.which('scrot'):
            commands['scrot'] = ['scrot', '--overwrite', scrot_file]
        else:
            print('  (scrot not installed: no comparison)')
        times = {name: [] for name in commands}
        for name, args in commands.items():  # one unmeasured start each: programs and libraries in memory
            timed(args)
        for _ in range(runs):
            for name, args in commands.items():
                times[name].append(timed(args))
        ours = statistics.median(times['quorvane'])
        print(f'  quorvane --screenshot FILE {ours:8.1f} ms   {os.path.getsize(ours_file)} bytes   '
              f'(min {min(times["quorvane"]):.1f}, max {max(times["quorvane"]):.1f}; {runs} runs, medians)')
        if 'scrot' in times:
            theirs = statistics.median(times['scrot'])
            print(f'  scrot FILE                 {theirs:8.1f} ms   {os.path.getsize(scrot_file)} bytes   '
                  f'(min {min(times["scrot"]):.1f}, max {max(times["scrot"]):.1f})')
            print(f'  quorvane / scrot = {ours / theirs:.2f} (target <= 0.50)')
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
