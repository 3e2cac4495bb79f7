"""Builds a measurement's driver against one build tree: the driver source in bench/ is
compiled with the compile line of one of that tree's test objects and linked as that tree's
test program is, so that the same driver measures two builds (before and after) in one run."""
import os, shlex, subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def ninja_vars(build, target_line):
    """The indented variables of the build statement that starts with target_line."""
    out, inside = {}, False
    with open(os.path.join(build, 'build.ninja')) as f:
        for line in f:
            if line.startswith(target_line):
                inside = True
                continue
            if inside:
                if not line.startswith('  '):
                    break
                k, _, v = line.strip().partition(' = ')
                out[k] = v
    return out


def build_driver(source, name, build, work, test_object, test_program):
    """Compiles bench/<source> like the tree's <test_object> and links it like <test_program>
    (paths within the build tree); returns the program's path in work/."""
    c = ninja_vars(build, 'build %s:' % test_object)
    l = ninja_vars(build, 'build %s ' % test_program)
    obj = os.path.join(work, name + '.o')
    exe = os.path.join(work, name)
    own_tests = os.path.join(os.path.dirname(HERE), 'tests')
    cmd = (['g++'] + shlex.split(c['DEFINES']) + shlex.split(c['FLAGS']) +
           shlex.split(c['INCLUDES']) + ['-I' + own_tests, '-c', os.path.join(HERE, source),
                                          '-o', obj])
    subprocess.run(cmd, check=True, cwd=build)
    subprocess.run(['g++', '-O2', obj, '-o', exe] + shlex.split(l['LINK_LIBRARIES']), check=True,
                   cwd=build)
    return exe
