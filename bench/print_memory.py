#!/usr/bin/python3
"""The print memory measurement: peak memory of print jobs (or of exports of the same
cards, --road export) by the number of render workers, for two builds in one run.

Builds bench/print_memory.cpp against each build tree given (the compile and link lines of
that tree's test_output), makes the pictures once with it (PICTURES distinct pictures of
SIZE pixels for each format, PNG and JPEG; a job of more cards than pictures shows hard
links to them, each a file of its own, so that every card reads a file no other card
names), then runs every job (CARDS cards, GRID cards an A4 sheet, into a PDF file) with 1,
8 and 32 workers on each build, alternately, each in a process of its own, ROUNDS times,
and prints the peak resident memory (the highest and lowest of the rounds), the time and
the PDF's size.

  bench/print_memory.py before=/work/main:/work/main/build after=.:build \\
      [--cards 500] [--formats png,jpeg] [--size 6928x4618] [--grid 2x4] [--rounds 2]

A stop's wait: --stop-after N stops each run once N cards (a print: sheets) are begun (an
export and a preview as the progress sheet's Stop does, a print as the end of the process
does) and adds the seconds from the stop to the run's end; --frames 4 gives each card four
frames side by side, each its own picture; --progressive makes the JPEGs progressive;
--road preview makes the drawings of a preview of the grid (a build before its preparation
ran draws them in turn on one thread, which nothing stops); --road preview-print paints a
preview of the grid and then prints the whole job. A tree given as name=source:build:VAR=value
runs its driver with that environment (MEMORY_KEEP_PREVIEW=1: the preview's pages kept while
the job prints, as Print in the preview once did).

  bench/print_memory.py before=... after=... --road export --formats jpeg --progressive \\
      --size 8000x6000 --frames 4 --cards 400 --workers 32 --stop-after 40 --grid ''
"""
import argparse, os, re, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from driver_build import build_driver  # noqa: E402

EXTENSIONS = {'png': 'png', 'jpeg': 'jpg'}


def make_pictures(exe, folder, fmt, count, size, cards, progressive=False, frames=1):
    """count pictures of the format in folder/<fmt>, and for each job a folder of one hard
    link a card."""
    base = os.path.join(folder, fmt + ('-progressive' if progressive else '') + '-' + size)
    os.makedirs(base, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', MEMORY_MAKE=base, MEMORY_FORMAT=fmt,
               MEMORY_COUNT=str(count), MEMORY_SIZE=size,
               MEMORY_PROGRESSIVE='1' if progressive else '0')
    p = subprocess.run([exe, '--gtest_filter=Print_Memory.Make_Pictures'], env=env,
                       capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit('the pictures could not be made:\n' + p.stdout[-3000:] + p.stderr[-3000:])
    pictures = sorted(os.path.join(base, f) for f in os.listdir(base)
                      if os.path.isfile(os.path.join(base, f)))[:count]
    folders = {}
    for n in cards:
        sub = os.path.join(base + '-cards%d' % (n * frames))
        os.makedirs(sub, exist_ok=True)
        for k in range(n * frames):
            link = os.path.join(sub, 'c%05d.%s' % (k, EXTENSIONS[fmt]))
            if not os.path.exists(link):
                os.link(pictures[k % len(pictures)], link)
        folders[n] = sub
    megabytes = sum(os.path.getsize(p) for p in pictures) / len(pictures) / 1e6
    return folders, megabytes


def run(exe, pictures, cards, workers, grid, card_mm, pdf, road, frames=1, stop_after=0,
        extra=None):
    env = dict(os.environ, **(extra or {}))
    env.update(QT_QPA_PLATFORM='offscreen', MEMORY_PICTURES=pictures,
               MEMORY_CARDS=str(cards), MEMORY_WORKERS=str(workers), MEMORY_CARD_MM=card_mm,
               MEMORY_GRID=grid, MEMORY_OUT=pdf, MEMORY_ROAD=road, MEMORY_FRAMES=str(frames),
               MEMORY_STOP_AFTER=str(stop_after))
    p = subprocess.run([exe, '--gtest_filter=Print_Memory.Measure'], env=env,
                       capture_output=True, text=True)
    m = re.search(r'peak_mb=(\d+) seconds=([\d.]+) bytes=(\d+) sheets=(\d+)', p.stdout)
    if not m or p.returncode != 0:
        sys.exit('driver failed:\n' + p.stdout[-3000:] + p.stderr[-3000:])
    if os.path.exists(pdf):
        os.remove(pdf)
    stop = re.search(r'stop_seconds=([-\d.]+)', p.stdout)
    return (int(m.group(1)), float(m.group(2)), int(m.group(3)), int(m.group(4)),
            float(stop.group(1)) if stop else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('trees', nargs='+', help='name=source:build')
    ap.add_argument('--cards', default='500')
    ap.add_argument('--workers', default='1,8,32')
    ap.add_argument('--formats', default='png,jpeg')
    ap.add_argument('--pictures', type=int, default=16, help='distinct pictures a format')
    ap.add_argument('--size', default='6928x4618', help='the pictures\' pixels (32 million)')
    ap.add_argument('--grid', default='2x4', help='columns x rows of cards on an A4 sheet; '
                    '"" for one card a sheet of --card-mm')
    ap.add_argument('--card-mm', default='210x148')
    ap.add_argument('--rounds', type=int, default=1)
    ap.add_argument('--work', default=None, help='keeps the pictures between runs')
    ap.add_argument('--road', default='print',
                    help='print, export (PNG files at 300 dpi) or preview (its drawings)')
    ap.add_argument('--frames', type=int, default=1, help='frames a card, each its own picture')
    ap.add_argument('--stop-after', type=int, default=0,
                    help='stop once that many cards (a print: sheets) are begun')
    ap.add_argument('--progressive', action='store_true', help='progressive JPEGs')
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix='print_memory.')
    os.makedirs(work, exist_ok=True)
    cards = [int(c) for c in a.cards.split(',')]
    workers = [int(w) for w in a.workers.split(',')]
    formats = a.formats.split(',')
    exes = {}
    envs = {}
    for t in a.trees:
        name, _, paths = t.partition('=')
        _, _, build = paths.partition(':')
        # name=source:build:VAR=value,VAR=value sets the driver's environment for that tree.
        build, _, settings = build.partition(':')
        envs[name] = dict(kv.split('=', 1) for kv in settings.split(',') if '=' in kv)
        exes[name] = build_driver(
            'print_memory.cpp', name, os.path.abspath(build), work,
            'tests/CMakeFiles/test_output.dir/output/Print_Run_Test.cpp.o', 'tests/test_output')
    first = next(iter(exes.values()))
    folders = {}
    for fmt in formats:
        folders[fmt], megabytes = make_pictures(first, os.path.join(work, 'pictures'), fmt,
                                                a.pictures, a.size, cards, a.progressive,
                                                a.frames)
        print('%s: %d distinct pictures of %s pixels, %.1f MB a file on average' %
              (fmt, a.pictures, a.size, megabytes), flush=True)
    print('cards: %s' % ('%s on A4' % a.grid if a.grid else '%s mm, one a sheet' % a.card_mm),
          flush=True)
    results = {}
    for fmt in formats:
        for n in cards:
            for w in workers:
                for r in range(a.rounds):
                    for name, exe in exes.items():
                        pdf = os.path.join(work, '%s-%s-%d-%d.pdf' % (name, fmt, n, w))
                        got = run(exe, folders[fmt][n], n, w, a.grid, a.card_mm, pdf, a.road,
                                  a.frames, a.stop_after, envs[name])
                        results.setdefault((name, fmt, n, w), []).append(got)
                        print(name, fmt, n, 'cards', w, 'workers', got, flush=True)
    names = list(exes)
    for fmt in formats:
        for n in cards:
            print('\n== %s, %s pictures, %d cards (peak MB: lowest-highest of %d) ==' %
                  (a.road, fmt, n, a.rounds))
            print('workers  ' + '  '.join('%-30s' % x for x in names) +
                  ('  ratio %s/%s' % (names[-1], names[0]) if len(names) > 1 else ''))
            for w in workers:
                cells, highs = [], []
                for name in names:
                    runs = results[(name, fmt, n, w)]
                    low, high = min(r[0] for r in runs), max(r[0] for r in runs)
                    seconds = sum(r[1] for r in runs) / len(runs)
                    highs.append(high)
                    peak = '%d' % high if low == high else '%d-%d' % (low, high)
                    stops = [r[4] for r in runs if r[4] is not None]
                    stop = ' stop %5.1f s' % max(stops) if stops else ''
                    cells.append('%9s MB %6.1f s %6.1f MB out%s' %
                                 (peak, seconds, runs[0][2] / 1e6, stop))
                ratio = '  %.2f' % (highs[-1] / highs[0]) if len(highs) > 1 else ''
                print('%7d  %s%s' % (w, '  '.join('%-30s' % c for c in cells), ratio))


if __name__ == '__main__':
    main()
