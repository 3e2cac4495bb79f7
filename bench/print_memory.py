#!/usr/bin/python3
"""The print memory measurement: peak memory of print jobs (or of exports of the same
cards, --road export) by the number of render workers, for two builds in one run.

Builds bench/print_memory.cpp against each build tree given (the compile and link lines of
that tree's test_output), makes the pictures once (PICTURES distinct pictures of MEGAPIXELS
million pixels, JPEG, by Pillow; a job of more cards than pictures shows links to them, each
a file of its own), then runs every job (CARDS cards) with 1, 8 and 32 workers on each build,
alternately, each in a process of its own, and prints the peak resident memory, the time
and the PDF's size.

  bench/print_memory.py before=/work/main:/work/main/build after=.:build --cards 40,500
"""
import argparse, os, re, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from driver_build import build_driver  # noqa: E402


def make_pictures(folder, count, megapixels, cards):
    from PIL import Image
    os.makedirs(folder, exist_ok=True)
    w = int((megapixels * 1e6 * 3 / 2) ** 0.5)
    h = int(megapixels * 1e6 / w)
    base = []
    for i in range(count):
        path = os.path.join(folder, 'p%04d.jpg' % i)
        base.append(path)
        if os.path.exists(path):
            continue
        g = Image.linear_gradient('L').resize((w, h))
        r = g.rotate(90 * (i % 4)).resize((w, h))
        b = Image.effect_noise((w // 8, h // 8), 40 + i).resize((w, h))
        Image.merge('RGB', (g, r, b)).save(path, 'JPEG', quality=90)
    folders = {}
    for n in cards:
        sub = os.path.join(folder, 'cards%d' % n)
        os.makedirs(sub, exist_ok=True)
        for k in range(n):
            link = os.path.join(sub, 'c%05d.jpg' % k)
            if not os.path.exists(link):
                os.link(base[k % count], link)
        folders[n] = sub
    return folders, (w, h)


def run(exe, pictures, cards, workers, card_mm, pdf, road):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', MEMORY_PICTURES=pictures,
               MEMORY_CARDS=str(cards), MEMORY_WORKERS=str(workers), MEMORY_CARD_MM=card_mm,
               MEMORY_OUT=pdf, MEMORY_ROAD=road)
    p = subprocess.run([exe], env=env, capture_output=True, text=True)
    m = re.search(r'peak_mb=(\d+) seconds=([\d.]+) bytes=(\d+) sheets=(\d+)', p.stdout)
    if not m:
        sys.exit('driver failed:\n' + p.stdout[-3000:] + p.stderr[-3000:])
    if os.path.exists(pdf):
        os.remove(pdf)
    return int(m.group(1)), float(m.group(2)), int(m.group(3)), int(m.group(4))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('trees', nargs='+', help='name=source:build')
    ap.add_argument('--cards', default='40,500')
    ap.add_argument('--workers', default='1,8,32')
    ap.add_argument('--pictures', type=int, default=40)
    ap.add_argument('--megapixels', type=float, default=32)
    ap.add_argument('--card-mm', default='210x148')
    ap.add_argument('--work', default=None, help='keeps the pictures between runs')
    ap.add_argument('--road', default='print', help='print, or export (PNG files at 300 dpi)')
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix='print_memory.')
    cards = [int(c) for c in a.cards.split(',')]
    workers = [int(w) for w in a.workers.split(',')]
    exes = {}
    for t in a.trees:
        name, _, paths = t.partition('=')
        _, _, build = paths.partition(':')
        exes[name] = build_driver(
            'print_memory.cpp', name, os.path.abspath(build), work,
            'tests/CMakeFiles/test_output.dir/output/Print_Run_Test.cpp.o', 'tests/test_output')
    folders, size = make_pictures(os.path.join(work, 'pictures'), a.pictures, a.megapixels, cards)
    print('pictures: %d of %d x %d pixels (JPEG); card %s mm, one frame over it' %
          (a.pictures, size[0], size[1], a.card_mm), flush=True)
    results = {}
    for n in cards:
        for w in workers:
            for name, exe in exes.items():
                pdf = os.path.join(work, '%s-%d-%d.pdf' % (name, n, w))
                results[(name, n, w)] = run(exe, folders[n], n, w, a.card_mm, pdf, a.road)
                print(name, n, 'cards', w, 'workers', results[(name, n, w)], flush=True)
    names = list(exes)
    for n in cards:
        print('\n== %s, %d cards ==' % (a.road, n))
        print('workers  ' + '  '.join('%-28s' % x for x in names))
        for w in workers:
            cells = []
            for name in names:
                mb, s, b, sheets = results[(name, n, w)]
                cells.append('%5d MB %7.1f s %6.1f MB out' % (mb, s, b / 1e6))
            print('%7d  %s' % (w, '  '.join('%-28s' % c for c in cells)))


if __name__ == '__main__':
    main()
