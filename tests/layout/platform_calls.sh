#!/usr/bin/env bash
# Lists calls to the platform made outside the host layer; fails when there is one.
set -u
top=$1
pattern='\b(ioctl|tcgetattr|tcsetattr|gettimeofday|clock_gettime|localtime_r|time\(|mmap|munmap|fork|exec[lv]p?e?|waitpid|signal|snd_[a-z_]+|usleep|nanosleep)\s*\(|"/dev/'
# File handles too; a call with no argument is the runtime's own device close, not the system's.
files='(^|[^a-zA-Z0-9_.>])(::)?(open|openat|creat|read|write|pread|pwrite|lseek|close|dup2?|fopen|fread|fwrite|fseek|fclose)\s*\(\s*[^) ]'
hits=$(grep -rnE "$pattern|$files" "$top/nat" --include='*.cpp' --include='*.h' \
         | grep -v "^$top/nat/host/" | grep -vE '^\S+:\s*//' || true)
if [ -n "$hits" ]; then
  echo "platform calls outside nat/host/:"
  echo "$hits"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
